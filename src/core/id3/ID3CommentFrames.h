/*
 * Declares two frame classes that keep a language as raw bytes beside their text. The setters go
 * through SetField, and validation waits for CheckFrame. Each class reports its class constant
 * both as kClass and from FrameClass(). Content frames add a description that, with the language,
 * forms their key. Terms-of-use frames carry only text and language.
 */
#pragma once

// Frames of a text in a language: comments, lyrics and the terms of use.

#include "id3/ID3Frame.h"

#include <QByteArray>
#include <QString>

class TID3ContentFrame : public TID3Frame {
 public:
  TID3ContentFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcContent;
  TID3FrameClass FrameClass() const override { return fcContent; }
  const QByteArray& Language() const { return FLanguage; }
  void SetLanguage(const QByteArray& v) { SetField(FLanguage, v); }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& v) { SetField(FDescription, v); }
  const QString& Text() const { return FText; }
  void SetText(const QString& v) { SetField(FText, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame& other) const override;
  bool NeedsUnicode() const override;
  qint64 BodySize(TID3Encoding e) const override;
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  // The language is not checked when it is set; CheckFrame checks it later.
  QByteArray FLanguage;
  QString FText;
  QString FDescription;
};

class TID3TermsOfUseFrame : public TID3Frame {
 public:
  TID3TermsOfUseFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcTermsOfUse;
  TID3FrameClass FrameClass() const override { return fcTermsOfUse; }
  const QString& Text() const { return FText; }
  void SetText(const QString& v) { SetField(FText, v); }
  const QByteArray& Language() const { return FLanguage; }
  void SetLanguage(const QByteArray& v) { SetField(FLanguage, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  // Unlike the content frame, a language of "XXX" here makes the frame non-empty.
  bool IsEmpty() const override { return FText.isEmpty() && FLanguage.isEmpty(); }
  // Returns true whatever the other frame is.
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  bool NeedsUnicode() const override { return ::NeedsUnicode(FText); }
  // No description, so only the text plus the encoding byte and the three language bytes count.
  qint64 BodySize(TID3Encoding e) const override { return StringSize(FText, e) + 4; }
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QString FText;
  QByteArray FLanguage;
};
