#pragma once
// A skin engine for tests: installs itself as SkinObject (with SkinEnabled
// set) for its lifetime and records every element it is asked to apply.

#include "ui/Controls.h"
#include "ui/SkinUnit.h"

#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class RecordingSkin : public TSkinEngine
{
public:
    explicit RecordingSkin(bool enabled = true) : m_previousObject(SkinObject), m_previousEnabled(SkinEnabled)
    {
        SkinObject = this;
        SkinEnabled = enabled;
    }
    ~RecordingSkin() override
    {
        SkinObject = m_previousObject;
        SkinEnabled = m_previousEnabled;
    }

    void ApplySkinElement(QWidget* control, const std::u16string& element) override
    {
        calls.emplace_back(control, element);
        m_lines.push_back(Describe(control) + "=" + QString::fromStdU16String(element));
    }

    // The calls as "name=element" lines, easy to compare and to read, taken
    // when each call was made (the controls may be gone since). An unnamed
    // radio button of a radio group is "Group.caption".
    const std::vector<QString>& Lines() const { return m_lines; }
    void Clear()
    {
        calls.clear();
        m_lines.clear();
    }

    std::vector<std::pair<QWidget*, std::u16string>> calls;

private:
    static QString Describe(const QWidget* control)
    {
        if (control->objectName().isEmpty() && qobject_cast<const TRadioGroup*>(control->parentWidget()))
            return control->parentWidget()->objectName() + "." + control->property("text").toString();
        return control->objectName();
    }

    std::vector<QString> m_lines;
    TSkinEngine* m_previousObject;
    bool m_previousEnabled;
};
