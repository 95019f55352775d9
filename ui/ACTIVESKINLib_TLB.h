#pragma once
// The skinned text label of the suite's windows. Without a skin engine it is a
// plain word-wrapping label whose text is its wide-string `Caption`; a CR
// inside the caption shows as a line break.

#include <QLabel>

#include <string>

class TSkinLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TSkinLabel(QWidget* parent = nullptr);

    const std::u16string& Caption() const { return m_caption; }
    void SetCaption(const std::u16string& caption);

private:
    std::u16string m_caption;
};
