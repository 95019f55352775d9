// The skinned text label; see ACTIVESKINLib_TLB.h.
#include "ui/ACTIVESKINLib_TLB.h"

#include "tools/TextLines.h"
#include "ui/Controls.h"

TSkinLabel::TSkinLabel(QWidget* parent) : QLabel(parent)
{
    // Plain text format stops a caption that looks like markup from being shown as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TSkinLabel::SetCaption(const std::u16string& caption)
{
    m_caption = caption;
    // Caption() returns the caption exactly as it was set. Only the shown text has its CRs turned
    // into breaks.
    setText(WithLineBreaks(QString::fromStdU16String(caption)));
}
