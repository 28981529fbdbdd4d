/*
 * Takes feedback as a multipart form and checks it part by part: the description first, then the
 * attachments in the order sent. The first check that fails decides the status and the error code.
 * A form that passes them all is answered with 201 and a newly made id. The handler is a small
 * copyable object that holds just a pointer to the backend, so it is registered by value.
 */
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentBackendRequestChecks.h"
#include "Emulators/DevelopmentBackendRoutes.h"

#include "Backend/FeedbackUpload.h"
#include "Support/Unicode.h"

#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using namespace DevelopmentBackendChecks;

// Stores feedback after the checks the real route makes, answering with the new record's id.
class FeedbackRoute
{
public:
    explicit FeedbackRoute(DevelopmentBackend &backend) : backend(&backend) { }

    BackendReply operator()(const BackendRequest &request) const
    {
        if (!isAuthorized(*backend, request))
            return unauthorizedReply();
        const QByteArray boundary = formBoundary(request);
        // Without a boundary the body is not parsed at all, and the form counts as unreadable. The
        // reads of first() below need a parsed form to have at least one part.
        const auto parts
            = !boundary.isEmpty() ? formParts(request.body, boundary) : std::nullopt;
        if (!parts || parts->first().disposition != "form-data; name=\"description\""
            || parts->first().contentType != "text/plain; charset=utf-8")
            return invalidRequest();

        // The length is taken after trimming, so a description of blanks has length 0 and gets
        // invalid_description rather than invalid_request.
        const QString description = Unicode::trimmed(QString::fromUtf8(parts->first().content));
        const int length = Unicode::scalarCount(description);
        if (length < 1 || length > maximumFeedbackDescriptionLength)
            return errorReply(400, "invalid_description", "The description is not valid.");

        // For a form with a description alone this list is empty, the loop is skipped and the
        // feedback is accepted.
        const QList<FormPart> attachments = parts->mid(1);
        if (attachments.size() > maximumFeedbackUploadCount)
            return errorReply(400, "too_many_attachments", "Too many attachments.");
        static const QRegularExpression attachmentDisposition(
            u"^form-data; name=\"attachments\"; filename=\"([^\"]*)\"$"_s);
        qsizetype total = 0;
        for (const FormPart &attachment : attachments) {
            const auto match
                = attachmentDisposition.match(QString::fromUtf8(attachment.disposition));
            if (!match.hasMatch())
                return invalidRequest();
            if (attachment.content.size() > maximumFeedbackUploadSize)
                return errorReply(413, "attachment_too_large", "An attachment is too large.");
            // The sum is compared after every attachment, so of three files the second can already
            // end the request with 413 before the third is looked at.
            total += attachment.content.size();
            if (total > maximumFeedbackUploadsTotalSize)
                return errorReply(413, "attachments_too_large", "The attachments are too large.");
            if (!isValidFeedbackUpload(match.captured(1), QString::fromUtf8(attachment.contentType),
                    attachment.content))
                return errorReply(400, "unsupported_attachment", "An attachment is not supported.");
        }

        return BackendReply::json(
            201, {{"id", DevelopmentAccounts::makeRecordID().toStdString()}, {"submitted", true}});
    }

private:
    static BackendReply invalidRequest()
    {
        return errorReply(400, "invalid_request", "The request is not valid.");
    }

    // The backend owns its handlers, so it outlives them.
    DevelopmentBackend *backend;
};

} // namespace

void installFeedbackRoutes(DevelopmentBackend &backend)
{
    backend.handle("POST", u"api/quillo/v1/feedback"_s, FeedbackRoute(backend));
}

} // namespace Quillo
