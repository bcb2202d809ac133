#ifndef TOKENACTIVATION_H
#define TOKENACTIVATION_H

#include <QString>

class QWindow;

// Activation in the name of a launch, on Wayland: a compositor that offers
// xdg-activation (xdg_activation_v1) activates a window, minimised or not,
// when the program hands it a token the compositor gave to whoever asked for
// the window (the launcher, the shell, the notification service). Without a
// token, or where the compositor does not offer the protocol, a program
// cannot bring its window to the front at all.
namespace TokenActivation
{

// Whether the compositor the program runs on offers xdg_activation_v1. Asked
// once, on the first call; false off Wayland.
bool isOffered();

// Asks the compositor to activate window's surface in the name of token.
// False, with nothing asked, where the protocol is not offered, the token is
// empty or the window has no surface (not shown). The compositor decides
// whether it takes the token: a refusal is not told.
bool activate(QWindow* window, const QString& token);

} // namespace TokenActivation

#endif // TOKENACTIVATION_H
