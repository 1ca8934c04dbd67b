#include "linux/time_zone_lookup.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// The process's TZ as it was, put back after each case.
class TimeZoneLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
    }
    void TearDown() override
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // The local offsets of a winter and a summer instant, and the zone's name.
    static std::string zoneAsSeen()
    {
        std::string seen = QTimeZone::systemTimeZoneId().toStdString();
        for (const char* at : {"2025-01-15T12:00:00Z", "2025-07-15T12:00:00Z"})
            seen += " " + std::to_string(QDateTime::fromString(QString::fromLatin1(at), Qt::ISODate).toLocalTime().offsetFromUtc());
        return seen;
    }

private:
    std::optional<std::string> saved_;
};

// The system's own zone, read once: the same zone and offsets as when the C
// library looked the file up at every conversion.
TEST_F(TimeZoneLookup, AnUnsetZoneBecomesTheSystemsOwnFileWithTheSameOffsets)
{
    ::unsetenv("TZ");
    ::tzset();
    const std::string before = zoneAsSeen();
    quillory::runner::readTimeZoneOnce();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(zoneAsSeen(), before);
}

TEST_F(TimeZoneLookup, AZoneTheUserSetIsKept)
{
    ::setenv("TZ", "Europe/Rome", 1);
    ::tzset();
    quillory::runner::readTimeZoneOnce();
    EXPECT_STREQ(std::getenv("TZ"), "Europe/Rome");
}

} // namespace
