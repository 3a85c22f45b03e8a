/*
 * Declares the read/write interface that tag parts share, its two implementations for the main
 * header and the extended header, their flag sets and the packed restrictions byte. Each part
 * keeps an owner pointer that its errors name, and the flag enums are internal bit values that
 * Read and Write translate to and from the on-disk bits.
 */
#pragma once

#include "id3/ID3FrameOwner.h"
#include "id3/ID3Stream.h"

#include <QString>

#include <cstdint>

// The parts of a tag that parse themselves from a tag stream and write themselves into one.
class TID3Base {
 public:
  explicit TID3Base(IID3FrameOwner* owner = nullptr) : FOwner(owner) {}
  virtual ~TID3Base() = default;
  IID3FrameOwner* Owner() const { return FOwner; }

  // Read and Write take the version that decides the layout; ChangeToVersion drops state the
  // target version cannot hold, ahead of a Write in that version.
  virtual void Read(TID3Stream& stream, TID3Version version) = 0;
  virtual void Write(TID3Stream& stream, TID3Version version) = 0;
  virtual void Reset() = 0;
  virtual void ChangeToVersion(TID3Version newVersion) = 0;

 protected:
  IID3FrameOwner* FOwner;
};

// Bit values combined into a TID3HeaderFlags mask; the on-disk bits are 0x80, 0x40, 0x20 and 0x10
// instead.
enum TID3HeaderFlag : std::uint8_t {
  hfUnsynchronisation = 1,
  hfExtendedHeader = 2,
  hfExperimentalIndicator = 4,
  hfFooterPresent = 8,
};
using TID3HeaderFlags = std::uint8_t;

inline constexpr quint32 kMaxTagSize = 0x0FFFFFFF;  // the largest 28-bit sync-safe value

class TID3Header : public TID3Base {
 public:
  using TID3Base::TID3Base;

  bool HasTag() const { return FHasTag; }
  quint8 MajorVersion() const { return FMajorVersion; }
  // Derived from the stored major byte, so it follows both Read and ChangeToVersion.
  TID3Version Version() const { return VersionFromMajor(FMajorVersion); }
  TID3HeaderFlags Flags() const { return FFlags; }
  // Adding a footer is refused: it is never written.
  void SetFlags(TID3HeaderFlags flags);
  quint32 Size() const { return FSize; }
  // Write throws when the size exceeds kMaxTagSize.
  void SetSize(quint32 size) { FSize = size; }

  // The version argument is ignored: the version comes from the bytes read.
  void Read(TID3Stream& stream, TID3Version version = ive2_4) override;
  void Write(TID3Stream& stream, TID3Version version) override;
  void Reset() override;
  void ChangeToVersion(TID3Version newVersion) override;

 private:
  TID3HeaderFlags FFlags = 0;
  bool FHasTag = false;
  quint8 FMajorVersion = 0;
  // Kept from Read only; Write always puts zero in the revision byte.
  quint8 FRevisionNumber = 0;
  quint32 FSize = 0;
};

enum TID3HeaderExtendedFlag : std::uint8_t {
  hefTagIsAnUpdate = 1,
  hefCRCDataPresent = 2,
  hefTagRestrictions = 4,
};
using TID3HeaderExtendedFlags = std::uint8_t;

// The restrictions byte of a 2.4 extended header, one member per bit field; Pack and Unpack
// convert between the two forms.
struct TID3Restrictions {
  quint8 RTagSize = 0;         // 2 bits
  quint8 RTextEncoding = 0;    // 1 bit
  quint8 RTextFieldsSize = 0;  // 2 bits
  quint8 RImageEncoding = 0;   // 1 bit
  quint8 RImageSize = 0;       // 2 bits
  quint8 Pack() const;
  static TID3Restrictions Unpack(quint8 byte);
  bool operator==(const TID3Restrictions&) const = default;
};

class TID3ExtendedHeader : public TID3Base {
 public:
  using TID3Base::TID3Base;

  TID3HeaderExtendedFlags Flags() const { return FFlags; }
  // Adding a CRC is refused: it is never computed, and a write drops one the tag had.
  void SetFlags(TID3HeaderExtendedFlags flags);
  const TID3Restrictions& Restrictions() const { return FRestrictions; }
  void SetRestrictions(const TID3Restrictions& r) { FRestrictions = r; }
  quint32 SizeOfPadding() const { return FSizeOfPadding; }
  quint32 TotalFrameCRC() const { return FTotalFrameCRC; }
  // Depends on both the flags and the version; throws for any version other than 2.2, 2.3 and 2.4.
  quint32 Size(TID3Version version) const;

  void Read(TID3Stream& stream, TID3Version version) override;
  void Write(TID3Stream& stream, TID3Version version) override;
  void Reset() override;
  void ChangeToVersion(TID3Version newVersion) override;

 private:
  TID3HeaderExtendedFlags FFlags = 0;
  TID3Restrictions FRestrictions;
  quint32 FSizeOfPadding = 0;
  quint32 FTotalFrameCRC = 0;
};
