#pragma once

// The windows round the main window: the splash shown while it starts, the
// What's New window and the About window.

#include <QDialog>
#include <QWidget>

class QCheckBox;

namespace gui {

// The product name the window and its companions show.
inline constexpr const char* ApplicationTitle = "Quarvel Parvane";
inline constexpr const char* ProductName = "Parvane";
inline constexpr const char* MakerName = "Quarvel Software";

class TSplash : public QWidget {
    Q_OBJECT

public:
    explicit TSplash(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TWhatsNewDialog : public QDialog {
    Q_OBJECT

public:
    // The rich text of the tips file, with the check box shown or not.
    TWhatsNewDialog(const QString& tipsHtml, bool checkBoxVisible, QWidget* parent = nullptr);
    // Whether the check box was clicked, in either direction.
    bool Touched() const { return CheckBoxTouched; }

private:
    QCheckBox* ShowOnStartup;
    bool CheckBoxTouched = false;
};

class TAboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit TAboutDialog(QWidget* parent = nullptr);
};

} // namespace gui
