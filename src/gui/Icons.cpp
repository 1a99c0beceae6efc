#include "gui/Icons.h"

#include <QString>

// Outside any namespace, as the resource system wants.
static void InitGuiResources() {
    Q_INIT_RESOURCE(gui);
}

namespace gui {
namespace {

// A static library's resources are registered by a call, once.
void EnsureResources() {
    static const bool registered = (InitGuiResources(), true);
    (void)registered;
}

} // namespace

QIcon ProgramIcon() {
    return ThemedIcon("parvane", "parvane");
}

QIcon ThemedIcon(const char* themeName, const char* ownName) {
    EnsureResources();
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(ownName))));
}

} // namespace gui
