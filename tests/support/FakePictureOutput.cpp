/*
 * Replays each picture through Plan and then Draw on a fresh recording surface, and stores the
 * result before choosing an answer, so failed requests are recorded too.
 */
#include "support/FakePictureOutput.h"

namespace tarnel::test {

FakePictureOutput::Drawn FakePictureOutput::Record(const ViewPicture& picture) {
  RecordingSurface s;
  Drawn d;
  d.View = picture.View();
  d.Area = picture.Plan(s);
  // Drops whatever Plan logged, so Calls holds only what Draw did.
  s.Log.clear();
  picture.Draw(s, d.Area);
  d.Calls = s.Log;
  return d;
}

MadePicture FakePictureOutput::Make(PictureFormat format, const ViewPicture& picture) {
  Drawn d = Record(picture);
  d.Format = format;
  Pictures.push_back(std::move(d));
  if (MakeFailure) return MadePicture{false, {}, *MakeFailure};
  return MadePicture{true, Bytes, {}};
}

PrintResult FakePictureOutput::Print(const ViewPicture& picture) {
  Pictures.push_back(Record(picture));
  if (PrintResults.empty()) return PrintResult{};
  PrintResult r = PrintResults.front();
  PrintResults.pop_front();
  return r;
}

}  // namespace tarnel::test
