#pragma once

// The window's icons: the desktop theme's where it has them, else our own
// compiled into the library.

#include <QIcon>

namespace gui {

QIcon ProgramIcon();
// The theme's icon of that name, else ours (":/icons/<ownName>.svg").
QIcon ThemedIcon(const char* themeName, const char* ownName);

} // namespace gui
