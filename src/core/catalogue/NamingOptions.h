#pragma once

// The stored numbers of the naming modes the code names itself; every mode, these and any
// other, is an entry of NamingModes().
enum TMP3NameComputingMode : int {
  nmCompact = 0,
  nmExpanded = 1,
  nmFolded = 2,
  nmMixed = 3,
};

// The options the naming rules read each time they run. The Options dialog provides the live
// values; the defaults here are those of a first start.
class INamingOptions {
 public:
  virtual ~INamingOptions() = default;
  virtual int MP3NameComputingMode() const = 0;
  virtual bool CleanAttributesDuringReadingProcess() const = 0;
  virtual bool FormatTitleDuringFixingProcess() const = 0;
};

// The further options reading a library depends on; the catalogue sees no more of the options.
class ILibraryOptions : public INamingOptions {
 public:
  virtual bool MovesFeaturingsToComments() const = 0;
  // Files whose folder picture could be embedded count as needing a fix.
  virtual bool FlagsEmbeddableCoverArt() const = 0;
  virtual bool SearchesSubfolders() const = 0;
  // How many folders deep files are kept; -1 for no limit.
  virtual int SearchDepthLimit() const = 0;
};

struct TNamingOptionValues : INamingOptions {
  int Mode = nmMixed;
  bool CleanAttributes = false;
  bool FormatTitle = false;

  int MP3NameComputingMode() const override { return Mode; }
  bool CleanAttributesDuringReadingProcess() const override { return CleanAttributes; }
  bool FormatTitleDuringFixingProcess() const override { return FormatTitle; }
};
