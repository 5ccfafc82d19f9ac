// Internal: the IPv4 address control: four fields of 0..255 separated by
// dots. Typing "." (or a third digit) moves on to the next field; a value
// over 255 can't be typed.
#pragma once

#include <QFrame>
#include <array>

class QLineEdit;

class IPAddressWidget : public QFrame {
public:
    explicit IPAddressWidget(QWidget* parent);

    // Fields blank count as 0; returns the number of non-blank fields.
    int Address(std::array<int, 4>& octets) const;
    void SetAddress(const std::array<int, 4>& octets);
    void Clear();
    QLineEdit* Field(int index) const { return m_fields[static_cast<size_t>(index)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLineEdit*, 4> m_fields{};
};
