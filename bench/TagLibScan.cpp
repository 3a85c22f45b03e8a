// The TagLib side of scan-bench: prints artist, title, track, album, year, genre, comment and
// the front cover's MIME type of every .mp3 file below a folder, one line each. With --audio
// first, the audio properties too: length in milliseconds, bitrate, sample rate, channels.
//   taglib-scan [--audio] FOLDER
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char* argv[]) {
  const bool audio = argc > 2 && std::strcmp(argv[1], "--audio") == 0;
  if (argc < 2 + int(audio)) return 2;
  for (const auto& item : std::filesystem::recursive_directory_iterator(argv[1 + int(audio)])) {
    if (!item.is_regular_file() || item.path().extension() != ".mp3") continue;
    TagLib::MPEG::File file(item.path().c_str(), audio);
    TagLib::Tag* tag = file.tag();
    if (!tag) continue;
    std::string cover = "No";
    if (TagLib::ID3v2::Tag* v2 = file.ID3v2Tag()) {
      for (TagLib::ID3v2::Frame* frame : v2->frameListMap()["APIC"]) {
        auto* picture = static_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
          cover = "Yes (" + picture->mimeType().to8Bit(true) + ")";
      }
    }
    std::printf("\"%s\",\"%s\",\"%u\",\"%s\",\"%u\",\"%s\",\"%s\",\"%s\"",
                tag->artist().toCString(true), tag->title().toCString(true), tag->track(),
                tag->album().toCString(true), tag->year(), tag->genre().toCString(true),
                tag->comment().toCString(true), cover.c_str());
    if (const TagLib::AudioProperties* properties = audio ? file.audioProperties() : nullptr)
      std::printf(",\"%d\",\"%d\",\"%d\",\"%d\"", properties->lengthInMilliseconds(),
                  properties->bitrate(), properties->sampleRate(), properties->channels());
    std::printf("\n");
  }
  return 0;
}
