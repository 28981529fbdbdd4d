#include "Backend/FeedbackSubmissionError.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using E = FeedbackSubmissionError;

TEST(FeedbackSubmissionErrorTest, EveryCaseHasItsKeyAndAnEnglishText)
{
    const std::pair<E, QString> keys[] = {
        {E::invalidRequest, u"feedback.error.invalid_request"_s},
        {E::invalidDescription, u"feedback.error.invalid_description"_s},
        {E::tooManyAttachments, u"feedback.error.too_many_attachments"_s},
        {E::attachmentTooLarge, u"feedback.error.attachment_too_large"_s},
        {E::attachmentsTooLarge, u"feedback.error.attachments_too_large"_s},
        {E::unsupportedAttachment, u"feedback.error.unsupported_attachment"_s},
        {E::rateLimited, u"feedback.error.rate_limited"_s},
        {E::unauthorized, u"feedback.error.session_expired"_s},
        {E::network, u"feedback.error.network"_s},
        {E::unavailable, u"feedback.error.unavailable"_s},
        {E::invalidResponse, u"feedback.error.invalid_response"_s},
    };
    for (const auto &[error, key] : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(localizationKey(error), key);
        EXPECT_EQ(localizedDescription(error), L10n::string(key));
        EXPECT_NE(localizedDescription(error), key);
    }
}

TEST(FeedbackSubmissionErrorTest, RefusedRepliesMapByStatusAndCode)
{
    const auto withCode = [](const char *code) {
        return QByteArray(R"({"error":{"code":")") + code + R"(","message":"x"}})";
    };
    struct Case
    {
        int status;
        QByteArray body;
        E error;
    };
    const Case cases[] = {
        {400, withCode("invalid_description"), E::invalidDescription},
        {400, withCode("too_many_attachments"), E::tooManyAttachments},
        {400, withCode("unsupported_attachment"), E::unsupportedAttachment},
        {400, withCode("attachment_too_large"), E::invalidRequest},
        {400, withCode("Invalid_Description"), E::invalidRequest},
        {400, R"({"error":{"code":5}})", E::invalidRequest},
        {400, R"({"error":"invalid_description"})", E::invalidRequest},
        {400, R"({"code":"invalid_description"})", E::invalidRequest},
        {400, "not json", E::invalidRequest},
        {400, "", E::invalidRequest},
        {401, withCode("invalid_description"), E::unauthorized},
        {403, "", E::unauthorized},
        {413, withCode("attachment_too_large"), E::attachmentTooLarge},
        {413, withCode("too_many_attachments"), E::attachmentsTooLarge},
        {413, "", E::attachmentsTooLarge},
        {429, withCode("invalid_description"), E::rateLimited},
        {500, "", E::unavailable},
        {504, "", E::unavailable},
        {599, "", E::unavailable},
        {200, R"({"id":"abcdefghijklmno","submitted":true})", E::invalidResponse},
        {302, "", E::invalidResponse},
        {404, withCode("invalid_description"), E::invalidResponse},
        {600, "", E::invalidResponse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.toStdString());
        EXPECT_EQ(feedbackSubmissionError(c.status, c.body), c.error);
    }
}

} // namespace
