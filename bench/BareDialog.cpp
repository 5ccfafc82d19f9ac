// bare_dialog [empty]: the floor of kelmar's start-up and idle memory. A Qt
// Widgets dialog and nothing else: no platform layer, no TLS, no keyring. It
// has the monitor window's size in dialog units, its font (IPAPGothic at 9
// points, fitted to the same cell) and its controls, kinds, labels and
// places, so that the window, the font and the text cost the same on both
// sides and kelmar's difference is its own code and libraries. With "empty"
// only the window and the font. bench/startup.py measures it as it measures
// kelmar32, from outside.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <cstring>

namespace {

enum class Kind { Push, Check, Edit, Label, Sunken, List, Progress, Group };

struct Control {
    Kind kind;
    const char* text;
    int x, y, cx, cy;  // dialog units
};

// The monitor window's controls (template 102).
constexpr Control kControls[] = {
    {Kind::Push, "ＩＰ 追加", 14, 163, 50, 14},
    {Kind::Push, "ＩＰ 削除", 65, 163, 50, 14},
    {Kind::Push, "終了", 245, 163, 50, 14},
    {Kind::Edit, "", 130, 195, 40, 14},
    {Kind::Edit, "", 85, 229, 154, 14},
    {Kind::Edit, "", 85, 245, 154, 14},
    {Kind::Edit, "", 85, 261, 155, 14},
    {Kind::Edit, "", 85, 277, 155, 14},
    {Kind::Push, "テスト送信", 30, 277, 50, 14},
    {Kind::Sunken, "Ping IP Address List", 22, 7, 83, 14},
    {Kind::Check, "一定時間毎にチェックする", 29, 198, 91, 10},
    {Kind::Check, "ＥＭａｉｌで通知", 29, 231, 55, 10},
    {Kind::Progress, "", 7, 317, 297, 12},
    {Kind::List, "", 13, 23, 102, 136},
    {Kind::List, "", 118, 23, 178, 121},
    {Kind::Label, "送信先EMailアドレス", 242, 234, 60, 8},
    {Kind::Label, "タイトル", 243, 280, 23, 8},
    {Kind::Label, "分毎", 174, 197, 15, 8},
    {Kind::Sunken, "Static", 7, 300, 297, 13},
    {Kind::Label, "", 118, 148, 178, 8},
    {Kind::Label, "送信者EMailアドレス", 242, 249, 60, 8},
    {Kind::Label, "SMTPサーバー", 243, 265, 46, 8},
    {Kind::Group, "エラーの発生時に行う通知オプション", 27, 216, 277, 80},
    {Kind::Group, "スケジュールオプション", 7, 186, 297, 110},
};
constexpr int kWidthDu = 311;
constexpr int kHeightDu = 337;

// The dialog font as kelmar makes it: IPAPGothic at 9 points, its pixel size
// brought down until the line fits the 9-point cell.
QFont DialogFont() {
    QFont font(QStringLiteral("IPAPGothic"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    const int cell = QFontInfo(font).pixelSize();
    for (int pixels = cell; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cell) break;
    }
    return font;
}

QRect Pixels(const QFont& font, int x, int y, int cx, int cy) {
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = fm.height();
    auto mulDiv = [](int v, int num, int den) { return (v * num + den / 2) / den; };
    return {mulDiv(x, baseX, 4), mulDiv(y, baseY, 8), mulDiv(cx, baseX, 4), mulDiv(cy, baseY, 8)};
}

QWidget* Make(const Control& c, QWidget* parent) {
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
        case Kind::Push:
            return new QPushButton(text, parent);
        case Kind::Check:
            return new QCheckBox(text, parent);
        case Kind::Edit:
            return new QLineEdit(parent);
        case Kind::Label:
            return new QLabel(text, parent);
        case Kind::Sunken: {
            auto* label = new QLabel(text, parent);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setAlignment(Qt::AlignCenter);
            return label;
        }
        case Kind::List:
            return new QListWidget(parent);
        case Kind::Progress:
            return new QProgressBar(parent);
        case Kind::Group:
            return new QGroupBox(text, parent);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QFont font = DialogFont();
    QApplication::setFont(font);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("KELMAR Ver 1.50"));
    dialog.setFixedSize(Pixels(font, 0, 0, kWidthDu, kHeightDu).size());
    if (argc < 2 || std::strcmp(argv[1], "empty") != 0) {
        for (const Control& c : kControls) {
            QWidget* w = Make(c, &dialog);
            w->setGeometry(Pixels(font, c.x, c.y, c.cx, c.cy));
            // Group boxes stay behind the controls they frame.
            if (c.kind == Kind::Group) w->lower();
        }
    }
    dialog.show();
    return QApplication::exec();
}
