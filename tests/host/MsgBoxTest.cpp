/*
 * Checks the message box calls against testkit::RecordingHost, which logs each box as
 * "kind|caption|text" and answers question boxes from a queue of scripted answers. Yes/no
 * questions turn Cancel, or an empty queue, into no. A host without services swallows boxes.
 * host::ConsoleMessageBoxes writes the same records as UTF-8 lines to a stream and draws a
 * progress bar only on a terminal.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/MsgBox.h"
#include "support/CodePage.h"
#include "testkit/RecordingHost.h"

using namespace support::literals;
using host::BoxAnswer;
using host::BoxKind;

TEST(MsgBox, BoxesAreRecordedWithKindCaptionAndExactText) {
  testkit::RecordingHost rec;
  // The numeric caption 6 is recorded as "Mox", and the recorded text keeps its line break as it
  // is.
  HaltE(6, "Fehler beim Öffnen\nder Datei!"_ansi);
  HaltI("Achtung", "Info", 0);
  int dummyWindow = 0;
  // Only the caption and the text reach the record; the owner marker and the window pointer leave
  // no trace.
  Halt(kMsgStdCaption, "Hinweis", kMsgOwnerMarker, &dummyWindow, 0);
  Halt(std::string(), "leer");
  // "%d" takes the 5, and "Nr." becomes the caption.
  MoxParamBox("Nr.", "Windows-Fehler Nr. %d", 5);
  EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"HaltE|Mox|Fehler beim Öffnen\nder Datei!"_ansi, "HaltI|Achtung|Info",
                                                   "Halt|Mox|Hinweis", "Halt|Mox|leer", "MoxParamBox|Nr.|Windows-Fehler Nr. 5"}));
}

TEST(MsgBox, QuestionsTakeScriptedAnswersInOrderAndNoWhenNoneLeft) {
  testkit::RecordingHost rec;
  // a takes Yes, b No, c Cancel, d Yes and e the last Cancel, so f and g find the queue empty.
  rec.Boxes().Answer({BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::Cancel, BoxAnswer::Yes, BoxAnswer::Cancel});
  EXPECT_EQ(SollIch(6, "a"), kMsgYes);
  EXPECT_EQ(SollIch(6, "b"), kMsgNo);
  EXPECT_EQ(SollIchAbbruch(6, "c"), kMsgCancel);
  EXPECT_EQ(SollIchAbbruch(6, "d"), kMsgYes);
  // Cancel on a yes/no box is no; plain boxes take no answer from the script.
  HaltE(6, "between");
  EXPECT_EQ(SollIch(6, "e"), kMsgNo);
  EXPECT_EQ(rec.Boxes().PendingAnswers(), 0u);
  EXPECT_EQ(SollIch(6, "f"), kMsgNo);
  EXPECT_EQ(SollIchAbbruch(6, "g"), kMsgNo);

  // Only the SollIch boxes have the Question kind; the SollIchAbbruch boxes c, d and g are not
  // among them.
  auto questions = rec.Boxes().Boxes(BoxKind::Question);
  ASSERT_EQ(questions.size(), 4u);  // a, b, e, f
  EXPECT_EQ(questions[0].answer, BoxAnswer::Yes);
  EXPECT_EQ(questions[1].answer, BoxAnswer::No);
}

TEST(MsgBox, MoxMsgBoxMapsButtons) {
  testkit::RecordingHost rec;
  rec.Boxes().Answer({BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::No});
  // An OK box takes no answer, so the first Yes is left for the yes/no box.
  EXPECT_EQ(MoxMsgBox(6, "ok"), kMsgIdOk);
  EXPECT_EQ(MoxMsgBox(6, "yn", kMsgStyleYesNo), kMsgIdYes);
  EXPECT_EQ(MoxMsgBox(6, "yn", kMsgStyleYesNo), kMsgIdNo);
  // The third answer, No, has no button on an OK/Cancel box and comes back as cancel.
  EXPECT_EQ(MoxMsgBox(6, "oc", kMsgStyleOkCancel), kMsgIdCancel);
  EXPECT_EQ(MoxMsgBox(6, "ync", kMsgStyleYesNoCancel), kMsgIdNo);  // none left
}

TEST(MsgBox, WaitNoteAndProgressBox) {
  testkit::RecordingHost rec;
  KeinHalt(6, "Bitte warten...");
  EXPECT_TRUE(rec.Boxes().WaitOpen());
  EndeKeinHalt();
  EXPECT_FALSE(rec.Boxes().WaitOpen());
  EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"KeinHalt|Mox|Bitte warten..."}));

  // The progress state collects the opening text and each later text, in order.
  MoxOpenProgressBox("Export", "Start");
  MoxSetProgressBoxText("Tabelle 1");
  MoxUpdateProgressBox2(3, 10);
  auto p = rec.Boxes().ProgressState();
  EXPECT_TRUE(p.open);
  EXPECT_EQ(p.caption, "Export");
  EXPECT_EQ(p.texts, (std::vector<std::string>{"Start", "Tabelle 1"}));
  EXPECT_EQ(p.current, 3);
  EXPECT_EQ(p.total, 10);
  MoxCloseProgressBox();
  EXPECT_FALSE(rec.Boxes().ProgressState().open);
}

TEST(MsgBox, WithoutInstalledHostBoxesAreSwallowedAndQuestionsSayNo) {
  host::ScopedHost none(host::HostServices{});
  EXPECT_EQ(HaltE(6, "x"), kMsgIdOk);
  EXPECT_EQ(SollIch(6, "x"), kMsgNo);
}

TEST(ConsoleBoxes, OneUtf8LinePerBoxWithEscapedBreaksAndAnswers) {
  std::ostringstream out;
  host::ConsoleMessageBoxes boxes(out, {BoxAnswer::Yes}, /*terminal=*/false);
  // The deleter does nothing because boxes lives on the stack and must not be deleted when the
  // host scope ends.
  host::ScopedHost scope(host::HostServices{std::shared_ptr<host::IMessageBoxes>(&boxes, [](auto*) {}), nullptr});
  // ANSI text comes out as UTF-8. "\r\n" and "\n" both become backslash-n and a backslash is
  // doubled, so each box stays on one line, while "|" is left as it is.
  HaltE("Größe"_ansi, "Zeile 1\r\nZeile 2\nC:\\Pfad|x"_ansi);
  EXPECT_EQ(SollIch(6, "Weiter?"), kMsgYes);
  EXPECT_EQ(SollIch(6, "Noch?"), kMsgNo);
  KeinHaltI(6, "Moment");
  // On a pipe the progress box writes nothing.
  MoxOpenProgressBox(6, "läuft"_ansi);
  MoxUpdateProgressBox2(1, 2);
  MoxCloseProgressBox();
  EXPECT_EQ(out.str(),
            "HaltE|Größe|Zeile 1\\nZeile 2\\nC:\\\\Pfad|x\n"
            "SollIch|Mox|Weiter?\n"
            "SollIch|Mox|Noch?\n"
            "KeinHaltI|Mox|Moment\n");
}

TEST(ConsoleBoxes, ProgressBarOnTerminal) {
  std::ostringstream out;
  host::ConsoleMessageBoxes boxes(out, {}, /*terminal=*/true);
  boxes.OpenProgress("Mox", "Export");
  boxes.UpdateProgress(5, 10);
  // 5 of 10 fills half of the 30-character bar, 15 '#' and 15 '-', followed by the counts and the
  // text given at opening.
  EXPECT_NE(out.str().find("[###############---------------] 5/10 Export"), std::string::npos) << out.str();
  boxes.CloseProgress();
}

TEST(ConsoleBoxes, ParseAnswers) {
  std::vector<BoxAnswer> answers;
  std::string error;
  // Words match without regard to case, and ja, nein and Abbruch stand for yes, no and cancel.
  ASSERT_TRUE(host::ParseAnswers({"yes", "NO", "ja", "nein", "cancel", "Abbruch"}, answers, error));
  EXPECT_EQ(answers, (std::vector<BoxAnswer>{BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::Cancel,
                                            BoxAnswer::Cancel}));
  // One unknown word fails the whole parse, and the error names it.
  EXPECT_FALSE(host::ParseAnswers({"yes", "vielleicht"}, answers, error));
  EXPECT_NE(error.find("vielleicht"), std::string::npos);
}
