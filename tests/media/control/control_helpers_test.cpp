// The control's helpers without a window: the URL check and the latency
// histogram used by the probe and the benchmark.
#include "media/mjpeg/stream_url.h"
#include "media/stream/media_stats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UrlCase {
    const char* url;
    bool valid;
};

class StreamUrl : public testing::TestWithParam<UrlCase> { };

TEST_P(StreamUrl, NeedsAHost)
{
    EXPECT_EQ(media::isValidStreamUrl(GetParam().url), GetParam().valid) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Urls, StreamUrl,
    testing::Values(UrlCase { "http://192.168.0.90/axis-cgi/mjpg/video.cgi", true },
        UrlCase { "http://127.0.0.1:8080/axis-cgi/mjpg/video.cgi", true },
        UrlCase { "HTTP://camera.local/axis-cgi/mjpg/video.cgi", true },
        UrlCase { "https://camera/video", true }, UrlCase { "http://user@camera/video", true },
        UrlCase { "http:///axis-cgi/mjpg/video.cgi", false }, UrlCase { "http://", false },
        UrlCase { "", false }, UrlCase { "192.168.0.90/axis-cgi/mjpg/video.cgi", false },
        UrlCase { "ftp://camera/video", false }, UrlCase { "http://:80/video", false },
        UrlCase { "http://cam era/video", false }, UrlCase { "http://user@/video", false }));

TEST(StreamUrl, ShownWithoutUserNameOrPassword)
{
    const std::pair<const char*, const char*> cases[] = {
        { "http://camera/video.cgi", "http://camera/video.cgi" },
        { "http://root:pass@camera:8080/video.cgi", "http://camera:8080/video.cgi" },
        { "http://user@/video", "http:///video" },
        { "http://a:b@c@camera/x", "http://camera/x" },
        { "http://camera/path?next=u:p@other", "http://camera/path?next=u:p@other" },
        { "user:pass@camera/video", "camera/video" },
        { "", "" },
    };
    for (const auto& [url, shown] : cases)
        EXPECT_EQ(media::urlForDisplay(url), shown) << url;
}

TEST(LatencyHistogram, PercentilesFollowTheSamples)
{
    media::LatencyHistogram histogram;
    EXPECT_EQ(histogram.percentile(0.5), 0.0);
    for (int i = 1; i <= 100; ++i)
        histogram.add(i); // 1 ms .. 100 ms
    EXPECT_EQ(histogram.count(), 100u);
    EXPECT_NEAR(histogram.percentile(0.5), 50.0, 0.5);
    EXPECT_NEAR(histogram.percentile(0.99), 99.0, 0.5);
    EXPECT_NEAR(histogram.percentile(1.0), 100.0, 0.5);
}

TEST(LatencyHistogram, OutliersAndClockSkewStayInRange)
{
    media::LatencyHistogram histogram;
    histogram.add(-3.0);
    histogram.add(5000.0);
    EXPECT_EQ(histogram.count(), 2u);
    EXPECT_LE(histogram.percentile(0.0), media::LatencyHistogram::kBucketMs);
    EXPECT_GE(histogram.percentile(1.0), 1000.0);

    media::LatencyHistogram other;
    other.add(10.0);
    histogram.merge(other);
    EXPECT_EQ(histogram.count(), 3u);
}

} // namespace
