// fmKC03: the kitchen order screen, ZAN's only main window. Addressing its
// default instance loads it (its load step runs before it is shown).
#pragma once

#include <Form.h>

class fmKC03 : public platform::Form {
    Q_OBJECT
public:
    fmKC03();
    static fmKC03& instance() { return defaultInstance<fmKC03>(); }

    void Form_Load();
    // The window's left edge in twips (the start setting StartPosLeft).
    void setLeftTwips(double twips);
};
