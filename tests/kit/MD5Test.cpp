/*
 * Checks MD5 digests against published values, whether the text comes as a string, as a stream or
 * in pieces, and then the device id built on them. The device tests set "other_id" in PlatFormInfo
 * and expect IDGenerator to return its digest, so they can reuse values from the table.
 */
#include "KitFixture.h"

#include "kit/IDGenerator.h"
#include "kit/MD5.h"

#include <sstream>

namespace {

// The last two texts, of 62 and 80 bytes, need a second 64-byte block: the first because the
// padding no longer fits, the second by its length alone.
const std::pair<std::string, std::string> kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Test, GivesTheRfcTestValues) {
    for (const auto& [text, hex] : kRfc1321) {
        EXPECT_EQ(MD5(text).toString(), hex) << text;
        std::istringstream stream(text);
        EXPECT_EQ(MD5(stream).toString(), hex) << text;
    }
}

TEST(MD5Test, UpdatesInPiecesAcrossBlockEdgesMatchOneUpdate) {
    const std::string text = std::string(200, 'q') + "tail";
    // The cuts leave the 64-byte block buffer nearly full, exactly full or just past full. With
    // 63, the second update must first supply one byte to finish the block; with 130, two blocks
    // are done and two bytes wait.
    for (std::size_t cut : {1u, 55u, 56u, 63u, 64u, 65u, 130u}) {
        MD5 md5;
        md5.update(text.substr(0, cut));
        md5.update(text.data() + cut, text.size() - cut);
        EXPECT_EQ(md5.toString(), MD5(text).toString()) << cut;
    }
    MD5 done("abc");
    const std::string first = done.toString();
    // toString has closed the digest, so this update has no effect until reset() starts a new one.
    done.update("more");
    EXPECT_EQ(done.toString(), first) << "the digest finishes once";
    done.reset();
    done.update("a");
    EXPECT_EQ(done.toString(), "0cc175b9c0f1b6a831c399e269772661");
    // Values below 0x10 must keep their leading zero, or the text would be shorter than two digits
    // a byte.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(MD5::bytesToHexString(bytes, 4), "000fa0ff");
}

// The fixture clears PlatFormInfo before the test, which the first expectation relies on: no
// "other_id" is set yet.
class DeviceIdTest : public KitFixture {};

TEST_F(DeviceIdTest, IsTheDigestOfOtherIdOrUnknown) {
    auto* ids = QD::IDGenerator::getInstance();
    EXPECT_EQ(ids->getDeviceUUID(), "unknown device");
    PlatFormInfo::getInstance()->setInfo("other_id", "");
    // An empty id counts as no id; it is not digested, though the empty text has an MD5 value.
    EXPECT_EQ(ids->getDeviceUUID(), "unknown device");
    PlatFormInfo::getInstance()->setInfo("other_id", "abc");
    EXPECT_EQ(ids->getDeviceUUID(), "900150983cd24fb0d6963f7d28e17f72");
    PlatFormInfo::getInstance()->setInfo("other_id", "message digest");
    EXPECT_EQ(ids->getDeviceUUID(), "f96b697d7cb7938d525a2f31aaf161d0") << "not cached";
}

}  // namespace
