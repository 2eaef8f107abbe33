// SPDX-License-Identifier: GPL-2.0-or-later
#include "media/mjpeg/stream_url.h"
#include "media/rtsp/rtsp_address.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* url;
    bool rtsp;
    bool valid;
};

class RtspAddress : public testing::TestWithParam<AddressCase> { };

TEST_P(RtspAddress, IsRecognisedAndChecked)
{
    EXPECT_EQ(media::isRtspUrl(GetParam().url), GetParam().rtsp);
    EXPECT_EQ(media::isValidRtspUrl(GetParam().url), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Addresses, RtspAddress,
    testing::Values(AddressCase { "rtsp://cam/live", true, true },
        AddressCase { "RTSP://Cam:554/x?y=1", true, true }, AddressCase { "rtsp://u:p@cam/live", true, true },
        AddressCase { "rtsp://[::1]:8554/a", true, true }, AddressCase { "rtsp:///live", true, false },
        AddressCase { "rtsp://:554/live", true, false }, AddressCase { "rtsp://u:p@/live", true, false },
        AddressCase { "rtsp://ca m/live", true, false }, AddressCase { "rtsp://[::1/a", true, false },
        AddressCase { "rtsps://cam/live", false, false }, AddressCase { "http://cam/live", false, false }));

TEST(RtspAddress, WholeAddressesAreUsedAsTheyAre)
{
    EXPECT_EQ(media::streamUrlForAddress("rtsp://cam/a"), "rtsp://cam/a");
    EXPECT_EQ(media::streamUrlForAddress("Rtsps://cam/a"), "Rtsps://cam/a");
    EXPECT_EQ(media::streamUrlForAddress("10.0.0.9"), "http://10.0.0.9/axis-cgi/mjpg/video.cgi");
}

TEST(RtspAddress, CredentialsOfTheControlUnlessTheAddressHasItsOwn)
{
    EXPECT_EQ(media::rtspUrlWithCredentials("rtsp://cam/a", "root", "p@ss:w/rd"),
        "rtsp://root:p%40ss%3Aw%2Frd@cam/a");
    EXPECT_EQ(media::rtspUrlWithCredentials("rtsp://me:x@cam/a", "root", "pw"), "rtsp://me:x@cam/a");
    EXPECT_EQ(
        media::rtspUrlWithCredentials("rtsp://cam/a?u=x@y", "root", "pw"), "rtsp://root:pw@cam/a?u=x@y");
    EXPECT_EQ(media::rtspUrlWithCredentials("rtsp://cam/a", "", "pw"), "rtsp://cam/a");
}

TEST(RtspAddress, ShownWithoutCredentials)
{
    EXPECT_EQ(media::urlForDisplay("rtsp://root:se@cret@cam/a"), "rtsp://cam/a");
}

} // namespace
