// Our base of the original's dialog forms: a window that is loaded on first
// use through its default instance, shown modally through platform::ShowModal
// and only hidden after an answer, so what one call set stays for the next.
// Its close box unloads it: the next use of the default instance loads a new
// window with its designed properties (and runs its load again).
//
// What the forms' own keyboard handling needs of the original:
// - key preview: the form sees every key before the control that has the
//   focus, as Form_KeyDown (the key code) and Form_KeyPress (the typed
//   character); setting either to 0 takes the key from the control;
// - a default button that Enter presses and a cancel button that Esc
//   presses (Enter on another focused button presses that one).
// A disabled form takes no keys.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace platform {

class Form : public QWidget {
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // The form's default instance: the loaded window, or a newly loaded one
    // when there is none yet or the last one was unloaded.
    template <class F>
    static F& defaultInstance()
    {
        static QPointer<F> current;
        if (current && current->isUnloaded()) {
            current->deleteLater();
            current.clear();
        }
        if (!current)
            current = new F;
        return *current;
    }

    // Hides the window and marks it unloaded (the close box does the same).
    void Unload();
    bool isUnloaded() const { return unloaded_; }

    bool KeyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }
    void setDefaultButton(QAbstractButton* button) { defaultButton_ = button; }
    void setCancelButton(QAbstractButton* button) { cancelButton_ = button; }

    // Title-bar buttons: which of the close, minimise and maximise boxes the
    // window has; a window without a title shows no title bar at all.
    void setCaptionButtons(bool closeBox, bool minBox, bool maxBox, bool titleBar = true);
    // Places the window by the routine now and again when it is shown: only a
    // shown window knows the size of its outer frame, which placement uses.
    void placeBy(const std::function<void(QWidget*)>& placement);

    // The client area's fixed size in twips (the window cannot be resized).
    void setClientSizeTwips(double width, double height);

protected:
    // The handlers of a form with key preview. keyCode and keyAscii are the
    // original's codes (platform::VbKeys); set to 0 to take the key.
    virtual void Form_KeyDown(int& keyCode, int shift);
    virtual void Form_KeyPress(int& keyAscii);
    // Runs when the close box is used, before the window unloads.
    virtual void Form_QueryUnload() {}

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool previewKey(QKeyEvent* event);
    bool pressButtonFor(QKeyEvent* event);
    void watchKeys();

    std::function<void(QWidget*)> placement_;
    bool unloaded_ = false;
    bool keyPreview_ = false;
    bool delivering_ = false;
    QPointer<QAbstractButton> defaultButton_;
    QPointer<QAbstractButton> cancelButton_;
};

}  // namespace platform
