/*
 * Derives what the form shows from a plain state value, without widgets or stored state, so the
 * same state gives the same content.
 */
#include "Settings/Feedback/FeedbackFormContent.h"

#include "Backend/FeedbackUpload.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace Quillo {

FeedbackFormContent FeedbackFormContent::of(const State &state)
{
    // A length equal to the limit is not over it. Without a message the comparison with the
    // submitted key is false, so an empty status never counts as success.
    return {
        .showsSender = !state.accountEmail.isEmpty(),
        .isOverLimit = state.descriptionLength > maximumFeedbackDescriptionLength,
        .showsAttachments = state.attachmentCount > 0,
        .statusKey = state.messageKey,
        .statusIsSuccess = state.messageKey == u"feedback.submitted"_s,
        .editorEnabled = !state.isSubmitting,
        .addEnabled = state.canAddAttachments,
        .removeEnabled = !state.isSubmitting,
        .copyEnabled = state.canCopy,
        .submitEnabled = state.canSubmit,
        .showsProgress = state.isSubmitting,
    };
}

QString FeedbackFormContent::counterText(int descriptionLength)
{
    return u"%1 / %2"_s.arg(descriptionLength).arg(maximumFeedbackDescriptionLength);
}

QString FeedbackFormContent::attachmentSymbol(const QString &mimeType)
{
    if (mimeType.startsWith(u"image/"))
        return u"photo"_s;
    if (mimeType == u"application/pdf")
        return u"doc.richtext"_s;
    // Types that are neither images nor PDF, an empty one included, fall through to the text
    // document.
    return u"doc.text"_s;
}

QString FeedbackFormContent::fileSize(qint64 bytes, const QLocale &locale)
{
    // One decimal in steps of 1000: 1500 bytes read 1.5 kB in English.
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace Quillo
