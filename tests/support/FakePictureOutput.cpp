/*
 * Draws the given picture on a recording surface, stores the result in Pictures, and only then
 * asks the progress whether to go on. Scripted failures and results decide the rest.
 */
#include "support/FakePictureOutput.h"

namespace tarnel::test {

namespace {
bool Reported(const Progress& progress) {
  return GoOn(progress, 0.5) && GoOn(progress, 1);
}
}  // namespace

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

MadePicture FakePictureOutput::Make(PictureFormat format, const ViewPicture& picture,
                                    const Progress& progress) {
  Drawn d = Record(picture);
  d.Format = format;
  // Kept before the outcome is known: a stopped or failed Make still leaves its drawing.
  Pictures.push_back(std::move(d));
  if (!Reported(progress)) return MadePicture::Stopped();
  if (MakeFailure) return MadePicture::Failed(*MakeFailure);
  return MadePicture::Made(Bytes, Chart ? *Chart : Pictures.back().Area.Chart);
}

PrintResult FakePictureOutput::Print(const ViewPicture& picture, const std::string& name,
                                     const std::string& folder, const Progress& progress) {
  PrintRequests.push_back({name, folder});
  PrintResult r;
  if (!PrintResults.empty()) {
    r = PrintResults.front();
    PrintResults.pop_front();
  }
  // The request stays recorded, but no picture does.
  if (r.Status == PrintStatus::Cancelled) return r;  // at the dialog
  Pictures.push_back(Record(picture));
  if (!Reported(progress)) return PrintResult::Cancelled();
  return r;
}

}  // namespace tarnel::test
