#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

// One picture of the screenshot program: Show brings up what is pictured (a long-lived window, or a
// dialog created for the picture and shown without a modal loop) and returns it; Done puts it away
// afterwards (hide it, or delete a dialog). A file of shots registers its pictures with file-level
// TRegisterShot objects; the pictures are taken in the order of their names.
struct TShot {
    std::string sName;
    std::function<QWidget*()> show;
    std::function<void(QWidget*)> done;
};

struct TRegisterShot {
    explicit TRegisterShot(TShot shot);
};

const std::vector<TShot>& RegisteredShots();
