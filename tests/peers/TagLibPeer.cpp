// A small command-line face of TagLib, used by the tests as an independent reader and writer
// of ID3v2 tags.
//   taglib-peer read FILE                    prints the tag as JSON
//   taglib-peer write FILE 3|4 ENCODING      writes a fixed tag (latin1, utf16, utf16be, utf8)
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Json(const TagLib::String& text) {
  std::string out = "\"";
  for (const char c : text.to8Bit(true)) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Texts(TagLib::ID3v2::Tag* tag, const char* id) {
  std::string out = "[";
  const TagLib::ID3v2::FrameList& frames = tag->frameListMap()[id];
  for (auto it = frames.begin(); it != frames.end(); ++it) {
    auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(*it);
    if (!text) continue;
    const TagLib::StringList values = text->fieldList();
    for (auto v = values.begin(); v != values.end(); ++v) {
      if (out.size() > 1) out += ",";
      out += Json(*v);
    }
  }
  return out + "]";
}

int Read(const char* path) {
  TagLib::MPEG::File file(path);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
  if (!file.isValid() || !tag) return 1;
  std::string comments = "[";
  const TagLib::ID3v2::FrameList& comm = tag->frameListMap()["COMM"];
  for (auto it = comm.begin(); it != comm.end(); ++it) {
    auto* frame = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(*it);
    if (comments.size() > 1) comments += ",";
    comments += Json(frame->language() + TagLib::String("|") + frame->description() +
                     TagLib::String("|") + frame->text());
  }
  comments += "]";
  std::string picture = "null";
  const TagLib::ID3v2::FrameList& apic = tag->frameListMap()["APIC"];
  if (!apic.isEmpty()) {
    auto* frame = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(apic.front());
    picture = "{\"mime\":" + Json(frame->mimeType()) + ",\"type\":" +
              std::to_string(static_cast<int>(frame->type())) +
              ",\"size\":" + std::to_string(frame->picture().size()) + "}";
  }
  std::printf(
      "{\"version\":%u,\"title\":%s,\"artist\":%s,\"album\":%s,\"track\":%s,\"genre\":%s,"
      "\"year\":%s,\"tyer\":%s,\"comments\":%s,\"picture\":%s,\"length_ms\":%d}\n",
      tag->header()->majorVersion(), Texts(tag, "TIT2").c_str(), Texts(tag, "TPE1").c_str(),
      Texts(tag, "TALB").c_str(), Texts(tag, "TRCK").c_str(), Texts(tag, "TCON").c_str(),
      Texts(tag, "TDRC").c_str(), Texts(tag, "TYER").c_str(), comments.c_str(), picture.c_str(),
      file.audioProperties() ? file.audioProperties()->lengthInMilliseconds() : -1);
  return 0;
}

TagLib::String::Type EncodingNamed(const char* name) {
  if (!std::strcmp(name, "utf16")) return TagLib::String::UTF16;
  if (!std::strcmp(name, "utf16be")) return TagLib::String::UTF16BE;
  if (!std::strcmp(name, "utf8")) return TagLib::String::UTF8;
  return TagLib::String::Latin1;
}

int Write(const char* path, int version, const char* encodingName) {
  const TagLib::String::Type encoding = EncodingNamed(encodingName);
  TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(encoding);
  TagLib::MPEG::File file(path);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  const bool unicode = encoding != TagLib::String::Latin1;
  tag->setTitle(TagLib::String(unicode ? "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83" : "Gr\xC3\xBC\xC3\x9F" "e",
                               TagLib::String::UTF8));
  tag->setArtist("Alpha");
  tag->setAlbum("Album");
  tag->setTrack(3);
  tag->setYear(1999);
  tag->setGenre("Rock");
  tag->setComment("Nice");
  auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
  picture->setTextEncoding(encoding);
  picture->setMimeType("image/png");
  picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  picture->setPicture(TagLib::ByteVector(204, '\x01'));
  tag->addFrame(picture);
  const bool saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                               version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && !std::strcmp(argv[1], "read")) return Read(argv[2]);
  if (argc == 5 && !std::strcmp(argv[1], "write")) return Write(argv[2], std::atoi(argv[3]), argv[4]);
  std::fprintf(stderr, "usage: taglib-peer read FILE | write FILE 3|4 ENCODING\n");
  return 2;
}
