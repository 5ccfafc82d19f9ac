#include "platform/ui/qt/IPAddressWidget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// Accepts 0..255 and nothing larger, so "300" can't be typed.
class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Acceptable;
        if (input.size() > 3) return Invalid;
        for (const QChar c : input)
            if (!c.isDigit() || c.unicode() > '9') return Invalid;
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

// A field just entered shows its text selected: a "." there (as after the
// third digit moved the focus on) stays in it, as in "192.168.1.1".
bool HasTypedText(const QLineEdit* field) {
    return !field->text().isEmpty() && field->selectedText() != field->text();
}

}  // namespace

IPAddressWidget::IPAddressWidget(QWidget* parent) : QFrame(parent) {
    // The platform draws the control with a sunken client edge.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(new OctetValidator(field));
        field->installEventFilter(this);
        // One tab stop for the whole control, as the platform has it.
        if (i > 0) field->setFocusPolicy(Qt::ClickFocus);
        m_fields[i] = field;
        layout->addWidget(field, 1);
        if (i + 1 < m_fields.size()) layout->addWidget(new QLabel(QStringLiteral("."), this));
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            if (text.size() == 3 && i + 1 < m_fields.size()) {
                m_fields[i + 1]->setFocus();
                m_fields[i + 1]->selectAll();
            }
        });
    }
    setFocusProxy(m_fields[0]);
}

int IPAddressWidget::Address(std::array<int, 4>& octets) const {
    int filled = 0;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QString text = m_fields[i]->text();
        octets[i] = text.isEmpty() ? 0 : text.toInt();
        if (!text.isEmpty()) ++filled;
    }
    return filled;
}

void IPAddressWidget::SetAddress(const std::array<int, 4>& octets) {
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setText(QString::number(octets[i] & 0xFF));
}

void IPAddressWidget::Clear() {
    for (QLineEdit* field : m_fields) field->clear();
}

bool IPAddressWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    for (size_t i = 0; i + 1 < m_fields.size(); ++i) {
        if (watched != m_fields[i]) continue;
        if (key->text() == QStringLiteral(".") || key->key() == Qt::Key_Period) {
            if (HasTypedText(m_fields[i])) {
                m_fields[i + 1]->setFocus();
                m_fields[i + 1]->selectAll();
            }
            return true;  // the dot is never typed into a field
        }
    }
    if (key->text() == QStringLiteral(".")) return true;
    return QFrame::eventFilter(watched, event);
}
