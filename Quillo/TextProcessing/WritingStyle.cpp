/*
 * Makes the writing styles and answers for their ids and titles: a built-in style has a fixed id
 * and a localized title, a custom one answers from the card it carries.
 */
#include "TextProcessing/WritingStyle.h"

#include "Localization/L10n.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

WritingStyle WritingStyle::custom(CustomWritingStyle style)
{
    // The card is set together with the kind, so id() and title() can read it without a check.
    WritingStyle result(Kind::custom);
    result.m_custom = std::move(style);
    return result;
}

QList<WritingStyle> WritingStyle::builtInStyles()
{
    return {direct(), correction(), light(), deep()};
}

QString WritingStyle::id() const
{
    switch (m_kind) {
    case Kind::direct:
        return u"direct"_s;
    case Kind::correction:
        return u"correction"_s;
    case Kind::light:
        return u"light"_s;
    case Kind::deep:
        return u"deep"_s;
    case Kind::custom:
        return m_custom->id;
    }
    Q_UNREACHABLE();
    return {};
}

QString WritingStyle::title() const
{
    if (m_kind == Kind::custom)
        return m_custom->name;
    // The id is part of the key: light gives "writing_style.light.title".
    return L10n::string(QString(u"writing_style."_s + id() + u".title"_s));
}

} // namespace Quillo
