#include "audio/AudioFacts.h"
#include "audio/InfoHeader.h"
#include "audio/MPEGFrame.h"

#include "support/MPEGFrames.h"

#include <gtest/gtest.h>

namespace {

struct THeaderCase {
  std::uint32_t Bytes;
  bool Valid;
  TAudioVersion Version;
  int Layer, Bitrate, SampleRate, Length, Samples;
  TAudioChannels Channels;
  bool Protected;
};

const THeaderCase kHeaders[] = {
    {0xFFFB9064, true, TAudioVersion::Mpeg1, 3, 128, 44100, 417, 1152, TAudioChannels::JointStereo},
    {0xFFFB9264, true, TAudioVersion::Mpeg1, 3, 128, 44100, 418, 1152, TAudioChannels::JointStereo},
    {0xFFFA9400, true, TAudioVersion::Mpeg1, 3, 128, 48000, 384, 1152, TAudioChannels::Stereo,
     true},
    {0xFFFBE8C0, true, TAudioVersion::Mpeg1, 3, 320, 32000, 1440, 1152, TAudioChannels::Mono},
    {0xFFF388C4, true, TAudioVersion::Mpeg2, 3, 64, 16000, 288, 576, TAudioChannels::Mono},
    {0xFFF3E080, true, TAudioVersion::Mpeg2, 3, 160, 22050, 522, 576, TAudioChannels::Dual},
    {0xFFE34840, true, TAudioVersion::Mpeg25, 3, 32, 8000, 288, 576, TAudioChannels::JointStereo},
    {0xFFFDA000, true, TAudioVersion::Mpeg1, 2, 192, 44100, 626, 1152, TAudioChannels::Stereo},
    {0xFFF5E800, true, TAudioVersion::Mpeg2, 2, 160, 16000, 1440, 1152, TAudioChannels::Stereo},
    {0xFFFF9000, true, TAudioVersion::Mpeg1, 1, 288, 44100, 312, 384, TAudioChannels::Stereo},
    {0xFFFBF064, false},  // bitrate index 15
    {0xFFFB0C64, false},  // sample rate index 3
    {0xFFFB0064, false},  // free format
    {0xFFEB9064, false},  // reserved version
    {0xFFF99064, false},  // layer 0
    {0xFEFB9064, false},  // no sync
    {0xFFDB9064, false},  // sync one bit short
};

}  // namespace

TEST(MPEGFrame, HeadersDecodeToTheirStreamAndLength) {
  for (const THeaderCase& c : kHeaders) {
    const QByteArray bytes = BigEndian32(c.Bytes);
    const auto header = DecodeFrameHeader(reinterpret_cast<const uchar*>(bytes.constData()));
    SCOPED_TRACE(QByteArray::number(c.Bytes, 16).toStdString());
    ASSERT_EQ(header.has_value(), c.Valid);
    if (!c.Valid) continue;
    EXPECT_EQ(header->Version, c.Version);
    EXPECT_EQ(header->Layer, c.Layer);
    EXPECT_EQ(header->Bitrate, c.Bitrate);
    EXPECT_EQ(header->SampleRate, c.SampleRate);
    EXPECT_EQ(header->Length, c.Length);
    EXPECT_EQ(header->Samples, c.Samples);
    EXPECT_EQ(header->Channels, c.Channels);
    EXPECT_EQ(header->Protected, c.Protected);
  }
}

TEST(MPEGFrame, CrcsMatchTheCatalogueCheckValues) {
  const QByteArray check("123456789");
  const auto* data = reinterpret_cast<const uchar*>(check.constData());
  EXPECT_EQ(FrameCrc16(data, check.size()), 0xAEE7);  // CRC-16/CMS
  EXPECT_EQ(LameCrc16(data, check.size()), 0xBB3D);   // CRC-16/ARC
}

TEST(MPEGFrame, FrameCrcCoversHeaderAndSideInformation) {
  // Stereo MPEG-1 layer III: 32 bytes of side information; mono MPEG-2: 9.
  for (const auto& [header, length, sideInfo] :
       {std::tuple{0xFFFA9400u, 384, 32}, std::tuple{0xFFF288C4u, 288, 9}}) {
    const QByteArray frame = ProtectFrame(TestFrame(header, length), sideInfo);
    const auto* data = reinterpret_cast<const uchar*>(frame.constData());
    const TFrameHeader decoded = *DecodeFrameHeader(data);
    EXPECT_EQ(FrameCrcSpan(decoded), 6 + sideInfo);
    EXPECT_TRUE(FrameCrcMatches(data, decoded));
    for (const int flipped : {2, 3, 6, 5 + sideInfo}) {
      QByteArray damaged = frame;
      damaged[flipped] = char(damaged[flipped] ^ 0x10);
      const auto* d = reinterpret_cast<const uchar*>(damaged.constData());
      EXPECT_FALSE(FrameCrcMatches(d, *DecodeFrameHeader(d))) << flipped;
    }
    // Main data lies outside the CRC.
    QByteArray mainData = frame;
    mainData[6 + sideInfo] = char(mainData[6 + sideInfo] ^ 0x10);
    EXPECT_TRUE(FrameCrcMatches(reinterpret_cast<const uchar*>(mainData.constData()), decoded));
  }
}

TEST(InfoHeader, ModeComesFromTheLameMethodOrTheHeaderName) {
  struct TCase {
    const char* Id;
    const char* Encoder;
    int Method;
    TAudioMode Mode;
  };
  const TCase cases[] = {
      {"Info", "LAME3.100", 1, TAudioMode::CBR}, {"Xing", "LAME3.100", 2, TAudioMode::ABR},
      {"Xing", "LAME3.99r", 9, TAudioMode::ABR}, {"Xing", "LAME3.100", 4, TAudioMode::VBR},
      {"Xing", "Lavc59.37", 0, TAudioMode::VBR}, {"Info", "Lavc59.37", 0, TAudioMode::CBR},
      {"Xing", "LAME3.100", 8, TAudioMode::CBR}, {"Xing", "XYZ", 2, TAudioMode::VBR},
  };
  for (const TCase& c : cases) {
    const QByteArray frame = InfoFrame(c.Id, 99, 41700, c.Encoder, c.Method);
    const auto* data = reinterpret_cast<const uchar*>(frame.constData());
    const auto info = ReadInfoHeader(data, frame.size(), *DecodeFrameHeader(data));
    ASSERT_TRUE(info) << c.Id;
    EXPECT_EQ(info->Mode(), c.Mode) << c.Id << ' ' << c.Encoder << ' ' << c.Method;
    EXPECT_EQ(info->Frames, 99);
    EXPECT_EQ(info->Bytes, 41700);
    EXPECT_TRUE(info->HasToc);
    // A version text of an encoder that writes no LAME tag is no encoder name.
    const bool lame =
        QByteArray(c.Encoder).startsWith("LAME") || QByteArray(c.Encoder).startsWith("Lavc");
    EXPECT_EQ(info->HasLameTag, lame);
    EXPECT_EQ(info->Encoder, lame ? QString::fromLatin1(c.Encoder) : QString());
    EXPECT_TRUE(info->LameCrcMatches);
  }
}

TEST(InfoHeader, LameTagCrcMismatchIsSeen) {
  const QByteArray frame = InfoFrame("Info", 10, 4170, "LAME3.100", 1, true);
  const auto* data = reinterpret_cast<const uchar*>(frame.constData());
  const auto info = ReadInfoHeader(data, frame.size(), *DecodeFrameHeader(data));
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->LameCrcMatches);
  EXPECT_EQ(info->LameTagAt, 156);
}

TEST(InfoHeader, FieldsTheFlagsLeaveOutAreUnknownAndVbriIsRead) {
  QByteArray xing = TestFrame(0xFFFB9064, 417);
  xing.replace(36, 12, "Xing" + BigEndian32(2) + BigEndian32(5000));
  const auto* data = reinterpret_cast<const uchar*>(xing.constData());
  auto info = ReadInfoHeader(data, xing.size(), *DecodeFrameHeader(data));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Frames, -1);
  EXPECT_EQ(info->Bytes, 5000);
  EXPECT_FALSE(info->HasLameTag);

  QByteArray vbri = TestFrame(0xFFFB9064, 417);
  vbri.replace(36, 18, "VBRI" + QByteArray(6, '\0') + BigEndian32(123456) + BigEndian32(321));
  data = reinterpret_cast<const uchar*>(vbri.constData());
  info = ReadInfoHeader(data, vbri.size(), *DecodeFrameHeader(data));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Kind, TInfoHeader::TKind::VBRI);
  EXPECT_EQ(info->Frames, 321);
  EXPECT_EQ(info->Bytes, 123456);
  EXPECT_EQ(info->Mode(), TAudioMode::VBR);

  // A frame cut short within the header yields no reading past its bytes.
  const QByteArray cut = InfoFrame("Xing", 10, 4170).first(60);
  data = reinterpret_cast<const uchar*>(cut.constData());
  info = ReadInfoHeader(data, cut.size(), *DecodeFrameHeader(data));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Frames, 10);
  EXPECT_FALSE(info->HasLameTag);
}

TEST(AudioFacts, ConstantStreamsWithoutHeaderTakeTheirLengthFromTheirSize) {
  // 100 frames of 417 bytes at 128 kbit/s: 41,700 bytes, 2.606 s.
  const QByteArray audio = TestFrames(0xFFFB9064, 417, 100);
  const auto facts = ReadAudioFacts(QByteArrayView(audio).first(4096), audio.size());
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->DurationMs, 41700 * 8 / 128);
  EXPECT_EQ(facts->Bitrate, 128);
  EXPECT_EQ(facts->Mode, TAudioMode::CBR);
  EXPECT_EQ(facts->SampleRate, 44100);
  EXPECT_EQ(facts->Channels, TAudioChannels::JointStereo);
  EXPECT_TRUE(facts->Encoder.isEmpty());
  EXPECT_FALSE(ReadAudioFacts(QByteArray(4096, '\0'), 100000));
}

TEST(AudioFacts, InfoHeadersGiveFramesAndTheAverageBitrate) {
  // 1000 frames of 1152 samples at 44.1 kHz: 26,122 ms; 300,000 bytes in them: 91.9 kbit/s.
  const QByteArray vbr = QByteArray(13, 'j') + InfoFrame("Xing", 1000, 300000, "LAME3.100", 4) +
                         TestFrames(0xFFFB9064, 417, 3);
  auto facts = ReadAudioFacts(vbr, 300013);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->DurationMs, 26122);
  EXPECT_EQ(facts->Bitrate, 92);
  EXPECT_EQ(facts->Mode, TAudioMode::VBR);
  EXPECT_EQ(facts->Encoder, u"LAME3.100");

  const QByteArray cbr =
      InfoFrame("Info", 1000, 417000, "LAME3.100", 1) + TestFrames(0xFFFB9064, 417, 3);
  facts = ReadAudioFacts(cbr, 417417);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->DurationMs, 26122);
  EXPECT_EQ(facts->Bitrate, 128);
  EXPECT_EQ(facts->Mode, TAudioMode::CBR);
}

TEST(AudioFacts, DurationTexts) {
  EXPECT_EQ(AudioDurationText(0), u"0:00");
  EXPECT_EQ(AudioDurationText(59499), u"0:59");
  EXPECT_EQ(AudioDurationText(59500), u"1:00");
  EXPECT_EQ(AudioDurationText(754000), u"12:34");
  EXPECT_EQ(AudioDurationText(3723000), u"1:02:03");
}

TEST(InfoHeader, InAMonoFrameTheLameCrcCoversItsOwnPlaceAsZero) {
  // Side information of 17 bytes: the header at 21, the LAME tag at 141, its CRC at 175.
  QByteArray frame = TestFrame(0xFFFB90C4, 417);
  QByteArray header = QByteArray("Info") + BigEndian32(0x0F) + BigEndian32(10) + BigEndian32(4170) +
                      QByteArray(104, '\x01') + "Lavc59.37" + QByteArray(25, '\0');
  frame.replace(21, header.size(), header);
  frame[175] = frame[176] = '\0';
  const std::uint16_t crc = BitwiseCrc16(frame.first(190), true);
  frame[175] = char(crc >> 8);
  frame[176] = char(crc & 0xFF);
  auto data = reinterpret_cast<const uchar*>(frame.constData());
  auto info = ReadInfoHeader(data, frame.size(), *DecodeFrameHeader(data));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->LameTagAt, 141);
  EXPECT_TRUE(info->LameCrcMatches);
  frame[180] = char(frame[180] ^ 1);
  data = reinterpret_cast<const uchar*>(frame.constData());
  info = ReadInfoHeader(data, frame.size(), *DecodeFrameHeader(data));
  EXPECT_FALSE(info->LameCrcMatches);
}
