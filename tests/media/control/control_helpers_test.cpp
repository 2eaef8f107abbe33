// SPDX-License-Identifier: GPL-2.0-or-later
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

// Whether or not an address parses, its credentials may hold '/', '?', '#' or '@'.
TEST(StreamUrl, ShownWithNothingBetweenTheSchemeAndTheLastAt)
{
    const struct {
        const char* url;
        const char* shown;
        bool hidesHost; // the host libcurl would connect to is in the hidden part
    } cases[] = {
        { "http://camera/video.cgi", "http://camera/video.cgi", false },
        { "http://root:pass@camera:8080/video.cgi", "http://camera:8080/video.cgi", false },
        { "http://user@/video", "http:///video", false },
        { "http://a:b@c@camera/x", "http://camera/x", false },
        { "http://root:pa#ss@host/v", "http://host/v", true },
        { "http://root:pa/ss@host/v", "http://host/v", true },
        { "HTTPS://root:pa?ss@host/v", "HTTPS://host/v", true },
        { "http://root:p@ss/w#rd@host:80/v?q#f", "http://host:80/v?q#f", true },
        { "http://camera/path?next=u:p@other", "http://other", true },
        { "http:/root:pa#ss@host/v", "host/v", true }, // no "scheme://": all before the '@'
        { "user:pa://ss@camera/video", "camera/video", true },
        { "user:pass@camera/video", "camera/video", false },
        { "rtsp://u:p@[::1]:554/s", "rtsp://[::1]:554/s", false },
        { "@", "", false },
        { "", "", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::urlForDisplay(c.url), c.shown) << c.url;
        EXPECT_EQ(media::displayHidesHost(c.url), c.hidesHost) << c.url;
    }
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
