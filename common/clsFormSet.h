// clsFormSet: the small class that keeps a window on top of all others (the
// import service's window uses it). It also carries a snap distance that
// nothing uses, kept because callers may read and set it.
#pragma once

#include <QPointer>
#include <QWidget>

class clsFormSet {
public:
    clsFormSet();  // Class_Initialize

    QWidget* ParentForm() const { return parentForm_; }
    // Stores the form; its window is not touched until AlwaysOnTop is set.
    void setParentForm(QWidget* form) { parentForm_ = form; }

    bool AlwaysOnTop() const { return alwaysOnTop_; }
    // Stores the flag and, when a form is set, puts its window on top of all
    // others (or back among them) at its current place and size.
    void setAlwaysOnTop(bool onTop);

    long SnapDistance() const { return snapDistance_; }
    void setSnapDistance(long twips) { snapDistance_ = twips; }

private:
    QPointer<QWidget> parentForm_;
    bool alwaysOnTop_ = false;
    long snapDistance_ = 0;  // twips
};
