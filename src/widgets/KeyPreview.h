#pragma once

class QObject;
class QWidget;

namespace karolix {

// A window's keyboard preview sees a key at every step of its way: first at the control the window gives it to,
// then, while nobody accepts it, at each parent up to the window. Only the first step may run the window's key
// handlers, or a key that opens and closes a modal window runs them again on its way up.
//
// The first step is decided by the window's own focus child, which survives the window losing the activation
// to a modal box; the application's focus widget does not (it is empty until the window is active again).
bool isFirstKeyDelivery(const QWidget* window, const QObject* watched);

} // namespace karolix
