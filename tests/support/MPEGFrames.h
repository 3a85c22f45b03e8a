#pragma once

#include <QByteArray>

#include <cstdint>

// MPEG audio frames made by the tests: a header the test names by its bytes, a body that holds
// no byte 0xFF (so no false frame start), and the length the test knows for that header.
inline QByteArray TestFrame(std::uint32_t header, int length, int seed = 0) {
  QByteArray frame(length, '\0');
  for (int i = 0; i < 4; ++i) frame[i] = char((header >> (24 - 8 * i)) & 0xFF);
  for (int i = 4; i < length; ++i) frame[i] = char(((i + seed) * 37) & 0x7F);
  return frame;
}

inline QByteArray TestFrames(std::uint32_t header, int length, int count) {
  QByteArray frames;
  for (int i = 0; i < count; ++i) frames += TestFrame(header, length, i);
  return frames;
}

// CRC-16 worked out bit by bit, apart from the program's table-driven one: polynomial 0x8005,
// most significant bit first from 0xFFFF (frames), or reflected from 0 (the LAME tag).
inline std::uint16_t BitwiseCrc16(const QByteArray& bytes, bool reflected) {
  std::uint16_t crc = reflected ? 0 : 0xFFFF;
  for (const char c : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool in = reflected ? (std::uint8_t(c) >> bit) & 1 : (std::uint8_t(c) >> (7 - bit)) & 1;
      const bool top = reflected ? crc & 1 : (crc >> 15) & 1;
      crc = reflected ? std::uint16_t(crc >> 1) : std::uint16_t(crc << 1);
      if (in != top) crc ^= reflected ? 0xA001 : 0x8005;
    }
  }
  return crc;
}

// A layer III frame with its CRC over header bytes 2 and 3 and the side information.
inline QByteArray ProtectFrame(QByteArray frame, int sideInfoSize) {
  const std::uint16_t crc = BitwiseCrc16(frame.mid(2, 2) + frame.mid(6, sideInfoSize), false);
  frame[4] = char(crc >> 8);
  frame[5] = char(crc & 0xFF);
  return frame;
}

inline QByteArray BigEndian32(std::uint32_t value) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
  return bytes;
}

// An MPEG-1 layer III frame at 128 kbit/s and 44.1 kHz in joint stereo (417 bytes) that holds
// a Xing or Info header with all four fields, then a LAME tag with the given version text and
// method; the tag's CRC is right unless breakCrc.
inline QByteArray InfoFrame(const char* id, std::uint32_t frames, std::uint32_t bytes,
                            const char* encoder = "LAME3.100", int method = 1,
                            bool breakCrc = false) {
  QByteArray frame = TestFrame(0xFFFB9064, 417);
  QByteArray header = QByteArray(id, 4) + BigEndian32(0x0F) + BigEndian32(frames) +
                      BigEndian32(bytes) + QByteArray(100, '\x01') + BigEndian32(50);
  header += QByteArray(encoder).leftJustified(9, '\0', true);
  header += char(0x30 | method);
  header += QByteArray(24, '\0');
  frame.replace(36, header.size(), header);
  const std::uint16_t crc = BitwiseCrc16(frame.first(190), true) ^ (breakCrc ? 0x0100 : 0);
  frame[190] = char(crc >> 8);
  frame[191] = char(crc & 0xFF);
  return frame;
}
