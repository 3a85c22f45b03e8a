// A small command-line face of TagLib, used by the tests as an independent reader and writer
// of ID3v2 tags.
//   taglib-peer read FILE                    prints the tag as JSON
//   taglib-peer write FILE 3|4 ENCODING      writes a fixed tag (latin1, utf16, utf16be, utf8)
//   taglib-peer dump FILE...                 prints, one JSON line per file, every ID3v2 frame,
//                                            the ID3v1 fields, TagLib's property map and the
//                                            audio properties
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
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

std::string JsonList(const TagLib::StringList& values) {
  std::string out = "[";
  for (auto v = values.begin(); v != values.end(); ++v) {
    if (out.size() > 1) out += ",";
    out += Json(*v);
  }
  return out + "]";
}

std::string Fnv(const TagLib::ByteVector& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

// Several frames can share a key (two TXXX of one description); the JSON keeps them all as
// "KEY", "KEY#2", ... in file order.
void Add(std::string& out, std::map<std::string, int>& seen, const std::string& key,
         const std::string& value) {
  const int n = ++seen[key];
  if (out.size() > 1) out += ",";
  out += Json(TagLib::String(n == 1 ? key : key + "#" + std::to_string(n), TagLib::String::UTF8)) +
         ":" + value;
}

void Dump(const char* path) {
  TagLib::MPEG::File file(path);
  std::string v2 = "{", v1 = "{", properties = "{";
  std::map<std::string, int> seen;
  if (TagLib::ID3v2::Tag* tag = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr) {
    Add(v2, seen, "version", std::to_string(tag->header()->majorVersion()));
    for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
      const std::string id(frame->frameID().data(), frame->frameID().size());
      if (auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
        TagLib::StringList values = user->fieldList();
        if (!values.isEmpty()) values.erase(values.begin());
        Add(v2, seen, id + ":" + user->description().to8Bit(true), JsonList(values));
      } else if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
        Add(v2, seen, id, JsonList(text->fieldList()));
      } else if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) {
        Add(v2, seen, id + ":" + comment->description().to8Bit(true),
            JsonList(TagLib::StringList(comment->text())));
      } else if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
        Add(v2, seen, id + ":" + picture->description().to8Bit(true),
            "[" + Json(picture->mimeType()) + ",\"" + std::to_string(int(picture->type())) +
                "\",\"" + Fnv(picture->picture()) + "\"]");
      } else {
        // What the frame holds after its header, so a frame kept byte for byte compares equal.
        const TagLib::ByteVector whole = frame->render();
        const unsigned header = tag->header()->majorVersion() < 3 ? 6 : 10;
        Add(v2, seen, id, "[" + Json(frame->toString()) + ",\"" +
                              Fnv(whole.mid(std::min<unsigned>(header, whole.size()))) + "\"]");
      }
    }
  }
  if (TagLib::ID3v1::Tag* tag = file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr) {
    seen.clear();
    Add(v1, seen, "title", Json(tag->title()));
    Add(v1, seen, "artist", Json(tag->artist()));
    Add(v1, seen, "album", Json(tag->album()));
    Add(v1, seen, "year", "\"" + std::to_string(tag->year()) + "\"");
    Add(v1, seen, "comment", Json(tag->comment()));
    Add(v1, seen, "track", "\"" + std::to_string(tag->track()) + "\"");
    Add(v1, seen, "genre", "\"" + std::to_string(tag->genreNumber()) + "\"");
  }
  const TagLib::PropertyMap map = file.properties();
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (properties.size() > 1) properties += ",";
    properties += Json(it->first) + ":" + JsonList(it->second);
  }
  std::string audio = "null";
  if (const TagLib::MPEG::Properties* p = file.audioProperties())
    audio = "{\"length_ms\":" + std::to_string(p->lengthInMilliseconds()) +
            ",\"bitrate\":" + std::to_string(p->bitrate()) +
            ",\"sample_rate\":" + std::to_string(p->sampleRate()) +
            ",\"channels\":" + std::to_string(p->channels()) + "}";
  std::printf("{\"valid\":%s,\"v2\":%s},\"v1\":%s},\"properties\":%s},\"audio\":%s}\n",
              file.isValid() ? "true" : "false", v2.c_str(), v1.c_str(), properties.c_str(),
              audio.c_str());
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
  if (argc >= 3 && !std::strcmp(argv[1], "dump")) {
    for (int i = 2; i < argc; ++i) Dump(argv[i]);
    return 0;
  }
  if (argc == 5 && !std::strcmp(argv[1], "write")) return Write(argv[2], std::atoi(argv[3]), argv[4]);
  std::fprintf(stderr, "usage: taglib-peer read FILE | write FILE 3|4 ENCODING | dump FILE...\n");
  return 2;
}
