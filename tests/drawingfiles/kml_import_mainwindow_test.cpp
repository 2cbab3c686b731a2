// The main window's Import command with real files: XYZ points with labels,
// KML/KMZ placemarks converted into the grid, DXF drawings, and its messages.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <climits>
#include <csignal>
#include <cstring>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <cstdio>

#include "canvas/QuarixCanvas.h"
#include "app/settingsfile.h"
#include "platform/errortext.h"
#include "platform/memoryroom.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/termination.h"
#include "runtime/longtask.h"
#include "drawingfiles/xyzimport.h"
#include "tests/runtime/formsfixture.h"
#include "tests/support/failingread.h"
#include "tests/support/fakecgroup.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MainWindowImport : public FormsTest {
 protected:
  void SetUp() override {
    Start();
    map = FNav->fcad;
  }
  // Runs the command with the file chosen in the dialog; the messages shown
  // after the dialog.
  std::vector<std::string> Import(const std::string& path) {
    prompts::CurrentScript().shown.clear();
    prompts::CurrentScript().fileNames.push_back(QString::fromStdString(path));
    FNav->Import1->trigger();
    std::vector<std::string> out;
    for (const QString& t : prompts::CurrentScript().shown) out.push_back(t.toStdString());
    if (!out.empty()) out.erase(out.begin());  // the dialog's caption
    return out;
  }
  std::vector<TQShape*> ShapesOn(const std::string& layer) const {
    std::vector<TQShape*> out;
    const int n = map->LayerFindByName(layer);
    for (TQShape* s : map->Shapes)
      if (n >= 0 && s->Layer == n) out.push_back(s);
    return out;
  }
  void SetGrid(const char* sma, const char* cm) {
    FGPS->edSMA->setText(sma);
    FGPS->edIF->setText("0.0033528106647474");
    for (QLineEdit* e : {FGPS->edPPM, FGPS->edRX, FGPS->edRY, FGPS->edRZ, FGPS->edSX, FGPS->edSY,
                         FGPS->edSZ, FGPS->edRL, FGPS->edFN})
      e->setText("0");
    FGPS->edCM->setText(cm);
    FGPS->edSF->setText("0.9996");
    FGPS->edFE->setText("500000");
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = env.Home() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  TQuarixCanvas* map = nullptr;
};

TEST_F(MainWindowImport, XYZFileIsSkippedUntilItChanges) {
  const std::string path =
      Write("depths.xyz", "Easting,Northing,Depth\r\n12,500.5,400.25,3.456\r\n500.5 401 -1.2\r\n 1 2 3\r\n");
  EXPECT_TRUE(Import(path).empty());
  auto shapes = ShapesOn("depths");
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(dynamic_cast<TQText*>(shapes[1])->TextString, "3.46");
  EXPECT_NE(EventsLog().find("\tImported XYZ: " + path + " (2 points) to layer: depths"),
            std::string::npos);
  EXPECT_EQ(map->GetLayerAction(map->LayerFindByName("depths")), 15);

  // Skipped before anything is emptied: the points stay.
  EXPECT_EQ(Import(path), std::vector<std::string>{"File unchanged since last import. Skipping."});
  EXPECT_EQ(ShapesOn("depths").size(), 4u);

  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_TRUE(Import(path).empty());
  EXPECT_EQ(ShapesOn("depths").size(), 4u);

  // Once its layer was emptied (New), the unchanged file is read again.
  map->CadClearShapes(map->LayerFindByName("depths"));
  EXPECT_TRUE(Import(path).empty());
  EXPECT_EQ(ShapesOn("depths").size(), 4u);

  // depths.csv is another file: it gets a layer of its own and leaves depths alone.
  Import(Write("depths.csv", "1,10,20,5\n"));
  EXPECT_EQ(ShapesOn("depths").size(), 4u);
  EXPECT_EQ(ShapesOn("depths.csv").size(), 2u);

  EXPECT_EQ(Import(env.Home() + "missing.txt"),
            std::vector<std::string>{"Failed to open XYZ file: " + env.Home() +
                                     "missing.txt (No such file or directory)"});
  EXPECT_LT(map->LayerFindByName("missing"), 0);
}

// The records of earlier imports could not be read (the settings file was
// unreadable when the first import of the run read them): once the file is
// readable, an import adds its record to the stored ones, never stores the
// empty records that stood in for them.
TEST_F(MainWindowImport, RecordsOfEarlierImportsSurviveASettingsFileUnreadableAtFirst) {
  fs::remove(env.SettingsFile());
  ASSERT_EQ(::mkfifo(env.SettingsFile().c_str(), 0600), 0);
  Import(Write("first.xyz", "1,10,20,5\n"));
  ASSERT_EQ(ShapesOn("first").size(), 2u);
  ASSERT_EQ(::unlink(env.SettingsFile().c_str()), 0);
  {
    std::ofstream(env.SettingsFile(), std::ios::binary)
        << "[IMPORTED LAYERS]\r\nCount=1\r\nFile1=/survey/old.xyz\r\nLayer1=old\r\n"
           "Mark1=2 1.000000 2.000000 3.000000 4.000000\r\n";
  }
  const std::string second = Write("second.xyz", "1,30,40,6\n");
  EXPECT_TRUE(Import(second).empty());
  const IniFile ini(env.SettingsFile());
  EXPECT_EQ(ini.ReadInteger("IMPORTED LAYERS", "Count", 0), 2);
  std::vector<std::string> files;
  for (const char* key : {"File1", "File2"}) files.push_back(ini.ReadString("IMPORTED LAYERS", key, ""));
  EXPECT_EQ(files, (std::vector<std::string>{"/survey/old.xyz", second}));
}

TEST_F(MainWindowImport, KmlAndKmzPlacemarksInTheGrid) {
  SetGrid("6378137", "27");
  for (const char* name : {"kml/harbour.kml", "kml/harbour.kmz"}) {
    const std::string path = TestData(name);
    EXPECT_TRUE(Import(path).empty()) << name;
    const auto shapes = ShapesOn("harbour");
    ASSERT_EQ(shapes.size(), 6u) << name;  // a point, two polylines, three labels
    auto* buoy = dynamic_cast<TQPoint*>(shapes[0]);
    ASSERT_NE(buoy, nullptr);
    EXPECT_NEAR(buoy->X, 708665.1177, 0.01);  // cct +proj=utm +zone=35 +ellps=WGS84
    EXPECT_NEAR(buoy->Y, 4597281.7347, 0.01);
    auto* channel = dynamic_cast<TQPolyline*>(shapes[1]);
    auto* harbour = dynamic_cast<TQPolyline*>(shapes[2]);
    ASSERT_TRUE(channel && harbour);
    EXPECT_EQ(channel->Points.size(), 3u);
    EXPECT_EQ(harbour->Points.size(), 5u);
    EXPECT_FALSE(harbour->Closed);
    EXPECT_NEAR(channel->Points[0].x, 668207.8852, 0.01);
    EXPECT_EQ(dynamic_cast<TQText*>(shapes[3])->TextString, "Buoy 1");
    EXPECT_EQ(dynamic_cast<TQText*>(shapes[5])->TextString, "Harbour");
    EXPECT_NE(EventsLog().find("\tImported KML/KMZ: " + path + " to layer: harbour"), std::string::npos);
  }
  for (const auto& e : fs::directory_iterator(env.ProgramFolder()))
    EXPECT_NE(e.path().filename().string().rfind("temp_kmz_", 0), 0u) << e.path();
}

// An administrator's install, whose program folder the user cannot write
// (here it cannot even be made, which holds for root as well): a KMZ file
// imports all the same, expanded in a private temporary folder.
TEST_F(MainWindowImport, KmzImportsWhereTheProgramFolderCannotBeWritten) {
  SetGrid("6378137", "27");
  const std::string file = Write("plain-file", "x");
  platform::SetProgramPathForTests(file + "/prog/QuarixDM");
  const std::vector<std::string> shown = Import(TestData("kml/harbour.kmz"));
  platform::SetProgramPathForTests(env.ProgramFolder() + "QuarixDM");
  // Only the import's record, which belongs in the settings file, is told
  // as not stored, with its cause.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "The settings file " + file + "/prog/QuarixDM.INI could not be written (" +
                          platform::ErrorText(ENOTDIR) +
                          "); the settings just changed were not stored, and no later change will be until the "
                          "file can be written again.");
  EXPECT_EQ(ShapesOn("harbour").size(), 6u);
  EXPECT_NE(EventsLog().find("\tImported KML/KMZ: " + TestData("kml/harbour.kmz")), std::string::npos);
}

// GDAL's LIBKML driver writes ids on Placemark and Document elements
// (ogr2ogr -f LIBKML of harbour.geojson). Oracle: gdaltransform -s_srs
// "+proj=longlat +datum=WGS84" -t_srs "+proj=utm +zone=35 +datum=WGS84".
TEST_F(MainWindowImport, LibkmlPlacemarksWithIds) {
  SetGrid("6378137", "27");
  const std::string path = TestData("kml/harbour-libkml.kml");
  EXPECT_TRUE(Import(path).empty());
  const auto shapes = ShapesOn("harbour-libkml");
  ASSERT_EQ(shapes.size(), 6u);  // a point, two polylines, three labels
  auto* buoy = dynamic_cast<TQPoint*>(shapes[0]);
  auto* channel = dynamic_cast<TQPolyline*>(shapes[1]);
  auto* harbour = dynamic_cast<TQPolyline*>(shapes[2]);
  ASSERT_TRUE(buoy && channel && harbour);
  EXPECT_NEAR(buoy->X, 708665.117669572, 0.01);
  EXPECT_NEAR(buoy->Y, 4597281.73469963, 0.01);
  const double channelWant[3][2] = {{668207.885193807, 4540683.52927658},
                                    {676485.191829463, 4546432.06719712},
                                    {684749.693553379, 4552190.39375408}};
  const double harbourWant[5][2] = {{668207.885193807, 4540683.52927658},
                                    {669048.973157238, 4540702.84693898},
                                    {669023.408648841, 4541813.03902555},
                                    {668182.447998182, 4541793.72040957},
                                    {668207.885193807, 4540683.52927658}};
  ASSERT_EQ(channel->Points.size(), 3u);
  ASSERT_EQ(harbour->Points.size(), 5u);  // the outer ring
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(channel->Points[i].x, channelWant[i][0], 0.01) << i;
    EXPECT_NEAR(channel->Points[i].y, channelWant[i][1], 0.01) << i;
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(harbour->Points[i].x, harbourWant[i][0], 0.01) << i;
    EXPECT_NEAR(harbour->Points[i].y, harbourWant[i][1], 0.01) << i;
  }
  const char* names[] = {"Buoy 1", "Channel", "Harbour"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(dynamic_cast<TQText*>(shapes[3 + i])->TextString, names[i]);
}

// A local grid whose origin is 0 N 0 E (Greenwich on the equator): a
// placemark there lands at grid 0, 0 like any other. What has no place (text
// for a latitude, a latitude past the pole) is left out and told by count.
TEST_F(MainWindowImport, KmlPlacemarksAtTheGridOriginAndPositionsLeftOut) {
  SetGrid("6378137", "0");
  FGPS->edFE->setText("0");
  const std::string path =
      Write("origin.kml", "<kml><Document><Placemark><name>Origin</name><Point><coordinates>0,0,0</coordinates>"
                          "</Point></Placemark><Placemark><name>Line</name><LineString><coordinates>\n"
                          "0,0 0.001,0 abc,0.002 0.002,95\n</coordinates></LineString></Placemark></Document></kml>");
  EXPECT_EQ(Import(path), std::vector<std::string>{
                              "KML/KMZ import: left out 1 coordinate tuple whose longitude or latitude is not a "
                              "number and 1 position that could not be converted into the grid."});
  const auto shapes = ShapesOn("origin");
  ASSERT_EQ(shapes.size(), 4u);  // a point, a polyline, two labels
  auto* origin = dynamic_cast<TQPoint*>(shapes[0]);
  auto* line = dynamic_cast<TQPolyline*>(shapes[1]);
  ASSERT_TRUE(origin && line);
  EXPECT_NEAR(origin->X, 0, 1e-6);
  EXPECT_NEAR(origin->Y, 0, 1e-6);
  ASSERT_EQ(line->Points.size(), 2u);
  EXPECT_NEAR(line->Points[0].x, 0, 1e-6);
  EXPECT_NEAR(line->Points[1].x, 111.2750, 0.001);  // cct +proj=tmerc +lon_0=0 +k=0.9996 +ellps=WGS84
  for (int i : {2, 3}) {
    auto* label = dynamic_cast<TQText*>(shapes[i]);
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->X, 0, 1e-6);
    EXPECT_NEAR(label->Y, 0, 1e-6);
  }
  const std::string log = EventsLog();
  EXPECT_NE(log.find("\tImported KML/KMZ: " + path + " to layer: origin"), std::string::npos);
  EXPECT_NE(log.find("\tKML/KMZ import: left out 1 coordinate tuple"), std::string::npos);
}

TEST_F(MainWindowImport, KmlFailures) {
  SetGrid("", "27");
  EXPECT_EQ(Import(TestData("kml/harbour.kml")),
            std::vector<std::string>{
                "Please configure datum parameters in GPS Settings before importing KML/KMZ files."});
  EXPECT_LT(map->LayerFindByName("harbour"), 0);

  SetGrid("6378137", "27");
  EXPECT_EQ(Import(TestData("kml/nokml.kmz")),
            std::vector<std::string>{"Failed to load KML/KMZ file: No KML file found in KMZ archive"});
  EXPECT_EQ(EventsLog().find("Imported KML/KMZ"), std::string::npos);
  // A file without usable placemarks says so.
  EXPECT_EQ(Import(Write("empty.kml", "<kml><Document/></kml>")),
            std::vector<std::string>{"Failed to load KML/KMZ file: No placemark found in the KML file"});
}

TEST_F(MainWindowImport, DxfGoesToItsOwnLayer) {
  const std::string path = TestData("harbour.dxf");
  Import(path);
  EXPECT_GE(map->LayerFindByName("harbour"), 0);
  EXPECT_TRUE(ShapesOn("harbour").empty());
  EXPECT_FALSE(ShapesOn("_dxf_harbour.dxf").empty());
  EXPECT_NE(EventsLog().find("\tImported DXF: " + path), std::string::npos);
}

TEST_F(MainWindowImport, ImportsNeverEmptyTheProgramsOrTheUsersLayers) {
  // A recorded track, the user's drawing, the Default layer and a layer that
  // came with an opened drawing.
  const int chart = map->LayerOpen("chart");
  for (const char* name : {"track_fix", "quarix_usershape", "Default", "chart"})
    map->DrawPoint(1, 2, map->LayerFindByName(name));
  const std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n2\n11\n3\n21\n4\n0\nENDSEC\n";
  const struct {
    std::string file, content, layer;
  } cases[] = {
      {"track_fix.csv", "1,10,20,5\n", "track_fix.csv"},
      {"quarix_usershape.xyz", "10 20 5\n", "quarix_usershape.xyz"},
      {"chart.xyz", "10 20 5\n", "chart.xyz"},
      {"Default.dxf", dxf, "Default.dxf"},
      // Not made yet, but the program's: the runline command would draw on it.
      {"Quarix_Route.txt", "10 20 5\n", "Quarix_Route.txt"},
  };
  for (const auto& c : cases) {
    const std::string path = Write(c.file, c.content);
    EXPECT_TRUE(Import(path).empty()) << c.file;
    EXPECT_GE(map->LayerFindByName(c.layer), 0) << c.file;
    EXPECT_EQ(map->GetLayerAction(map->LayerFindByName(c.layer)), 15) << c.file;
    for (const char* name : {"track_fix", "quarix_usershape", "Default", "chart"})
      EXPECT_EQ(ShapesOn(name).size(), 1u) << c.file << " emptied " << name;
  }
  EXPECT_EQ(ShapesOn("chart.xyz").size(), 2u);
  EXPECT_EQ(ShapesOn("_dxf_Default.dxf").size(), 1u);
  EXPECT_NE(EventsLog().find("to layer: track_fix.csv"), std::string::npos);

  // A changed file goes back to the layer its first import made.
  const std::string path = Write("track_fix.csv", "1,10,20,5\n2,11,21,6\n");
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_TRUE(Import(path).empty());
  EXPECT_EQ(ShapesOn("track_fix.csv").size(), 4u);
  EXPECT_EQ(map->LayerFindByName("track_fix.csv (2)"), -1);
  EXPECT_EQ(ShapesOn("track_fix").size(), 1u);
  EXPECT_EQ(map->LayerFindByName("chart"), chart);
  EXPECT_EQ(map->LayerFindByName("Quarix_Route"), -1);
}

// Files of one name from two folders share one layer: each import replaces
// the other's shapes and says so. A layer of that name that came with an
// opened drawing, which no import of this program vouches for, is left alone.
TEST_F(MainWindowImport, DxfFilesOfOneNameShareOneLayer) {
  const int opened = map->LayerOpen("_dxf_harbour.dxf");
  map->DrawPoint(1, 2, opened);
  const std::string first = TestData("harbour.dxf");
  fs::create_directories(env.Home() + "other");
  const std::string second = env.Home() + "other/harbour.dxf";
  fs::copy_file(TestData("harbour-lines.dxf"), second);
  Import(first);
  EXPECT_EQ(ShapesOn("_dxf_harbour.dxf (2)").size(), 2u);  // POINT and LWPOLYLINE
  EXPECT_EQ(Import(second),
            std::vector<std::string>{second + " replaced " + first + " on the layer _dxf_harbour.dxf (2)."});
  EXPECT_EQ(ShapesOn("_dxf_harbour.dxf (2)").size(), 4u);
  Import(first);
  EXPECT_EQ(ShapesOn("_dxf_harbour.dxf").size(), 1u);
  EXPECT_EQ(ShapesOn("_dxf_harbour.dxf (2)").size(), 2u);
  EXPECT_EQ(map->LayerFindByName("_dxf_harbour.dxf (3)"), -1);
}

// A revised plan from another folder replaces the old one on its layer, in
// the saved drawing too; so does one imported after the project moved to a
// new computer, whose settings (of this or the previous build) remember the
// old plan under its old path. KML and XYZ files likewise.
TEST_F(MainWindowImport, ARevisedPlanFromAnotherFolderReplacesTheOldOne) {
  SetGrid("6378137", "27");
  auto lines = [](int n) {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i)
      dxf += "0\nLINE\n8\nplan\n10\n" + std::to_string(500000 + i) + "\n20\n4500000\n11\n" +
             std::to_string(500000 + i) + "\n21\n4500100\n";
    return dxf + "0\nENDSEC\n0\nEOF\n";
  };
  for (const char* folder : {"A", "B", "C"}) fs::create_directories(env.Home() + folder);
  const std::string a = Write("A/plan.dxf", lines(2)), b = Write("B/plan.dxf", lines(3));
  fs::copy_file(TestData("kml/harbour.kml"), env.Home() + "A/harbour.kml");
  fs::copy_file(TestData("kml/harbour.kml"), env.Home() + "B/harbour.kml");
  const std::string xa = Write("A/depths.xyz", "10 20 5\n"), xb = Write("B/depths.xyz", "10 20 5\n11 21 6\n");
  Import(a);
  Import(env.Home() + "A/harbour.kml");
  Import(xa);
  EXPECT_EQ(Import(b), std::vector<std::string>{b + " replaced " + a + " on the layer _dxf_plan.dxf."});
  EXPECT_EQ(Import(env.Home() + "B/harbour.kml"),
            std::vector<std::string>{env.Home() + "B/harbour.kml replaced " + env.Home() +
                                     "A/harbour.kml on the layer harbour."});
  EXPECT_EQ(Import(xb).size(), 1u);
  EXPECT_EQ(ShapesOn("_dxf_plan.dxf").size(), 3u);
  EXPECT_EQ(ShapesOn("harbour").size(), 6u);
  EXPECT_EQ(ShapesOn("depths").size(), 4u);
  // The first file again: its points are not those on the map, so it is read.
  EXPECT_EQ(Import(xa).size(), 1u);
  EXPECT_EQ(ShapesOn("depths").size(), 2u);
  for (const char* name : {"_dxf_plan.dxf (2)", "harbour (2)", "harbour.kml", "depths.xyz", "plan.dxf"})
    EXPECT_LT(map->LayerFindByName(name), 0) << name;
  EXPECT_NE(EventsLog().find("\tImport: " + b + " replaced " + a + " on the layer _dxf_plan.dxf."),
            std::string::npos);
  FNav->Save1Click();

  // Moved: the settings remember the plan by a path that is gone.
  TearDown();
  {
    std::string ini = env.ReadFile(env.SettingsFile());
    for (std::size_t at; (at = ini.find(env.Home() + "B/")) != std::string::npos;)
      ini.replace(at, env.Home().size() + 2, "/home/surveyor/USB/");
    std::ofstream(env.SettingsFile(), std::ios::binary | std::ios::trunc) << ini;
  }
  Start();
  map = FNav->fcad;
  ASSERT_EQ(ShapesOn("_dxf_plan.dxf").size(), 3u);  // the drawing read back at start
  const std::string c = Write("C/plan.dxf", lines(1));
  EXPECT_EQ(Import(c),
            std::vector<std::string>{c + " replaced /home/surveyor/USB/plan.dxf on the layer _dxf_plan.dxf."});
  EXPECT_EQ(ShapesOn("_dxf_plan.dxf").size(), 1u);
  EXPECT_LT(map->LayerFindByName("_dxf_plan.dxf (2)"), 0);
  EXPECT_EQ(ShapesOn("plan").size(), 0u);
  EXPECT_LT(map->LayerFindByName("plan (2)"), 0);
}

// A re-import that fails leaves the layer of the earlier import as it was:
// the file is read before anything is emptied. Each failure is told with its
// reason ("{path}" stands for the file's path), and none is logged as an
// import: a file cut short, a file that is no regular file, one deleted after
// it was chosen, one without a single point.
TEST_F(MainWindowImport, FailedReimportLeavesTheMapAsItWas) {
  SetGrid("6378137", "27");
  const std::string fifo = env.Home() + "fifo.xyz";
  // The chosen file replaced by a FIFO, or by a link to a device.
  const auto makeFifo = [](const std::string& p) {
    fs::remove(p);
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  };
  const auto linkToZero = [](const std::string& p) {
    fs::remove(p);
    fs::create_symlink("/dev/zero", p);
  };
  const struct {
    std::string file, layer;
    std::function<void(const std::string&)> spoil;
    std::string message;  // the start of the message the failure shows
  } cases[] = {
      {"broken.kml", "broken", [this](const std::string& p) { Write("broken.kml", "<kml><Placemark>"); },
       "Failed to load KML/KMZ file: The KML file ends before its document does: its <kml> element is never "
       "closed"},
      {"cut.kml", "cut",
       [](const std::string& p) {
         const std::string whole = ReadWhole(p);
         std::ofstream(p, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
       },
       "Failed to load KML/KMZ file: The KML file ends before its document does"},
      {"pipe.kml", "pipe",
       makeFifo,
       "Failed to load KML/KMZ file: Failed to read KML file {path}: it is not a regular file"},
      {"nopoint.xyz", "nopoint", [this](const std::string&) { Write("nopoint.xyz", "Easting Northing Depth\n0 0 5\n"); },
       "No point was imported from the XYZ file {path}: none of its lines holds X, Y and Z."},
      {"nodatum.kml", "nodatum", [this](const std::string&) { SetGrid("", "27"); },
       "Please configure datum parameters"},
      {"nodatum.kmz", "nodatum", [this](const std::string&) { SetGrid("6378137", ""); },
       "Please configure datum parameters"},
      {"inverse.kml", "inverse", [](const std::string&) { FGPS->edIF->setText("298.257223563"); },
       "The KML/KMZ file {path} was not imported: no grid position can be computed (the flattening"},
      {"gone.xyz", "gone", [](const std::string& p) { fs::remove(p); }, "Failed to open XYZ file: "},
      {"fifo.xyz", "fifo",
       makeFifo,
       "Failed to open XYZ file: "},
      {"zero.xyz", "zero",
       linkToZero,
       "Failed to open XYZ file: "},
      {"plan.dxf", "_dxf_plan.dxf", [this](const std::string&) { Write("plan.dxf", "0\nEOF\n"); },
       "DXF load failed: ENTITIES section not found"},
      {"fifo.dxf", "_dxf_fifo.dxf",
       makeFifo,
       "DXF load failed: {path} cannot be read (it is not a regular file)"},
      {"zero.dxf", "_dxf_zero.dxf",
       linkToZero,
       "DXF load failed: {path} cannot be read (it is not a regular file)"},
      {"gone.dxf", "_dxf_gone.dxf", [](const std::string& p) { fs::remove(p); },
       "DXF load failed: {path} cannot be read (No such file or directory)"},
  };
  for (const auto& c : cases) {
    const std::string path = env.Home() + c.file;
    const std::string ext = fs::path(c.file).extension().string();
    if (ext == ".xyz") Write(c.file, "10 20 5\n11 21 6\n");
    else if (ext == ".dxf") fs::copy_file(TestData("harbour-lines.dxf"), path);
    else fs::copy_file(TestData(ext == ".kml" ? "kml/harbour.kml" : "kml/harbour.kmz"), path);
    ASSERT_TRUE(Import(path).empty()) << c.file;
    const std::vector<TQShape*> before = ShapesOn(c.layer);
    ASSERT_FALSE(before.empty()) << c.file;
    const std::size_t layers = map->Layers.size();
    const std::string log = EventsLog();
    c.spoil(path);
    const std::vector<std::string> shown = Import(path);
    ASSERT_EQ(shown.size(), 1u) << c.file;
    std::string message = c.message;
    if (const std::size_t at = message.find("{path}"); at != std::string::npos) message.replace(at, 6, path);
    EXPECT_EQ(shown[0].rfind(message, 0), 0u) << shown[0];
    EXPECT_EQ(ShapesOn(c.layer), before) << c.file;
    EXPECT_EQ(map->Layers.size(), layers) << c.file;
    EXPECT_EQ(EventsLog(), log) << c.file;
    SetGrid("6378137", "27");
  }
  EXPECT_NE(Import(fifo)[0].find("(it is not a regular file)"), std::string::npos);
}

// A medium whose reads fail part-way: every import is refused with the
// system's reason, and the layer an earlier import of the file filled keeps
// its shapes; nothing is logged as imported. A failure in the last of the
// DXF reader's four passes (the entities) is one as well.
TEST_F(MainWindowImport, AnImportWhoseReadsFailPartWayIsRefusedAndChangesNothing) {
  SetGrid("6378137", "27");
  std::string points;
  for (int i = 0; i < 200000; ++i)
    points += std::to_string(500000 + i % 1000) + " " + std::to_string(4500000 + i / 1000) + " " +
              std::to_string(i % 37) + ".25\n";
  const uint64_t dxfSize = fs::file_size(TestData("harbour-lines.dxf"));
  const struct {
    std::string file, layer;
    uint64_t failAfter;
    std::string message;  // the start of the message shown
  } cases[] = {
      {"soundings.xyz", "soundings", 1 << 20,
       "Failed to open XYZ file: {path} (it could not be read whole: Input/output error after 1 MB of it)"},
      {"plan.dxf", "_dxf_plan.dxf", 3 * dxfSize + dxfSize / 2,
       "DXF load failed: {path} cannot be read (it could not be read whole: Input/output error after "},
      {"harbour.kml", "harbour", fs::file_size(TestData("kml/harbour.kml")) / 2,
       "Failed to load KML/KMZ file: Failed to read KML file {path}: it could not be read whole: Input/output error "
       "after "},
      {"harbour.kmz", "harbour.kmz", fs::file_size(TestData("kml/harbour.kmz")) / 2,
       "Failed to load KML/KMZ file: Failed to read KML file {path}: it could not be read whole: Input/output error "
       "after "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = env.Home() + c.file;
    const std::string ext = fs::path(c.file).extension().string();
    if (ext == ".xyz") Write(c.file, points);
    else if (ext == ".dxf") fs::copy_file(TestData("harbour-lines.dxf"), path);
    else fs::copy_file(TestData(ext == ".kml" ? "kml/harbour.kml" : "kml/harbour.kmz"), path);
    ASSERT_TRUE(Import(path).empty());
    const std::vector<TQShape*> before = ShapesOn(c.layer);
    ASSERT_FALSE(before.empty());
    const std::size_t layers = map->Layers.size();
    const std::string log = EventsLog();
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));  // not skipped as unchanged
    std::vector<std::string> shown;
    {
      failingread::Injected medium(c.failAfter);
      shown = Import(path);
      EXPECT_GE(medium.Given(), c.failAfter);  // the reads did fail part-way
    }
    ASSERT_EQ(shown.size(), 1u);
    std::string message = c.message;
    if (const std::size_t at = message.find("{path}"); at != std::string::npos) message.replace(at, 6, path);
    EXPECT_EQ(shown[0].rfind(message, 0), 0u) << shown[0];
    EXPECT_EQ(ShapesOn(c.layer), before);
    EXPECT_EQ(map->Layers.size(), layers);
    EXPECT_EQ(EventsLog(), log);
  }
}

// An XYZ file that grows while it is imported is read up to the import's
// bound and refused: the layer stays as it was.
TEST_F(MainWindowImport, AnXYZFileThatGrowsPastItsBoundIsRefused) {
  const std::string path = Write("growing.xyz", "500000 4500000 5\n500001 4500001 6\n");
  ASSERT_TRUE(Import(path).empty());
  const std::vector<TQShape*> before = ShapesOn("growing");
  ASSERT_EQ(before.size(), 4u);
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  std::vector<std::string> shown;
  {
    failingread::Injected growing(UINT64_MAX, true);
    shown = Import(path);
    EXPECT_LE(growing.Given(), kMaxXYZFileBytes + 1);
  }
  EXPECT_EQ(shown, std::vector<std::string>{"Failed to open XYZ file: " + path +
                                            " (it grew past the 256 MB such a file may hold while it was read)"});
  EXPECT_EQ(ShapesOn("growing"), before);
}

// Which layer an import made survives a restart (the last drawing is read
// back at start) and New: importing the same file again replaces its copy.
TEST_F(MainWindowImport, ReimportAfterRestartReplacesItsCopy) {
  SetGrid("6378137", "27");
  const std::string kml = env.Home() + "harbour.kml";
  fs::copy_file(TestData("kml/harbour.kml"), kml);
  const std::string dxf = TestData("harbour-lines.dxf");
  Import(kml);
  Import(dxf);
  ASSERT_EQ(ShapesOn("harbour").size(), 6u);
  ASSERT_EQ(ShapesOn("_dxf_harbour-lines.dxf").size(), 4u);
  FNav->Save1Click();

  TearDown();
  Start();
  map = FNav->fcad;
  SetGrid("6378137", "27");
  ASSERT_EQ(ShapesOn("harbour").size(), 6u);  // the drawing read back at start
  Import(kml);
  Import(dxf);
  EXPECT_EQ(ShapesOn("harbour").size(), 6u);
  EXPECT_EQ(ShapesOn("_dxf_harbour-lines.dxf").size(), 4u);
  EXPECT_LT(map->LayerFindByName("harbour.kml"), 0);
  EXPECT_LT(map->LayerFindByName("harbour-lines.dxf"), 0);
  EXPECT_LT(map->LayerFindByName("_dxf_harbour-lines.dxf (2)"), 0);

  // A layer of that name that the user filled is never taken.
  map->DrawPoint(1, 2, map->LayerFindByName("harbour"));
  Import(kml);
  EXPECT_EQ(ShapesOn("harbour").size(), 7u);
  EXPECT_EQ(ShapesOn("harbour.kml").size(), 6u);
}

// GDAL's LIBKML KMZ: a doc.kml that only links to layers/*.kml in the same
// archive (ogr2ogr -f LIBKML of tests/data/gis/harbour.geojson). Names come
// as CDATA and with non-ASCII letters.
TEST_F(MainWindowImport, LibkmlKmzFollowsItsLinks) {
  SetGrid("6378137", "29");
  EXPECT_TRUE(Import(TestData("gis/harbour-libkml.kmz")).empty());
  std::vector<std::string> labels;
  std::size_t polylines = 0;
  for (TQShape* s : ShapesOn("harbour-libkml")) {
    if (auto* t = dynamic_cast<TQText*>(s)) labels.push_back(t->TextString);
    if (dynamic_cast<TQPolyline*>(s)) ++polylines;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Pier & Quay", "Harbour basin", "Şamandıra <1>", "Moorings",
                                              "Moorings"}));
  EXPECT_EQ(polylines, 4u);  // the line, the basin's outer ring, two moorings
}

// A long import shows its progress window, whose Cancel leaves the map as it
// was.
TEST_F(MainWindowImport, CancelledImportLeavesTheMapAsItWas) {
  const std::string path = Write("long.xyz", "10 20 5\n");
  Import(path);
  const std::vector<TQShape*> before = ShapesOn("long");
  ASSERT_EQ(before.size(), 2u);
  std::string lines;
  for (int i = 0; i < 40000; ++i) lines += std::to_string(100 + i) + " 200 5\n";
  Write("long.xyz", lines);
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));

  TLongTask::ShowAfterMs = 0;
  bool cancelled = false;
  QTimer::singleShot(0, [&cancelled] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) d->cancel(), cancelled = true;
  });
  EXPECT_TRUE(Import(path).empty());
  TLongTask::ShowAfterMs = 1000;
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(ShapesOn("long"), before);
  EXPECT_EQ(EventsLog().find("Imported XYZ: " + path + " (40000"), std::string::npos);
}

// A logout or kill -TERM during a long import: the import stops and leaves
// nothing behind, then the program closes as File > Exit does, and the
// drawing that the closing saves holds nothing of the import.
TEST_F(MainWindowImport, TerminationDuringAnImportLeavesNothingOfItInTheSavedDrawing) {
  platform::SetTerminationDeadline(0);  // the test process goes on after the request
  platform::OnTerminationRequest([] {
    if (FNav) FNav->close();
  });
  map->DrawLine(0, 0, 1, 1, UserShapeLayer);
  std::string lines;
  for (int i = 0; i < 300000; ++i) lines += std::to_string(100 + i) + " 200 5\n";
  const std::string path = Write("survey.xyz", lines);
  const std::size_t layers = map->Layers.size();

  TLongTask::ShowAfterMs = 0;
  bool raised = false;
  QTimer::singleShot(0, [&raised] { raised = ::raise(SIGTERM) == 0; });  // once the import's progress shows
  EXPECT_TRUE(Import(path).empty());
  TLongTask::ShowAfterMs = 1000;
  ASSERT_TRUE(raised);
  EXPECT_TRUE(ShapesOn("survey").empty());
  EXPECT_EQ(map->Layers.size(), layers);
  EXPECT_EQ(EventsLog().find("Imported XYZ"), std::string::npos);
  // The request is carried out once the import has unwound.
  for (int i = 0; i < 100 && FNav->isVisible(); ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(FNav->isVisible());

  const std::string saved = IniFile().ReadString("FILE", "Last File Saved", "");
  ASSERT_FALSE(saved.empty());
  EXPECT_NE(EventsLog().find("\tAuto-saved: " + saved), std::string::npos);
  TQuarixCanvasModel back;
  ASSERT_EQ(back.CadLoad(saved, -1, -1, 0), 1);
  EXPECT_EQ(back.ShapeCount, map->ShapeCount);
  EXPECT_LT(back.LayerFindByName("survey"), 0);
  for (const TQLayer* l : back.Layers) EXPECT_FALSE(l->Name.empty()) << "a work layer was saved";
  for (const TQShape* s : back.Shapes) EXPECT_EQ(dynamic_cast<const TQPoint*>(s), nullptr);
}

// So does a long drawing load (Open) when it is cancelled.
TEST_F(MainWindowImport, CancelledOpenLeavesTheMapAsItWas) {
  const std::string file = env.Home() + "big.qvt";
  {
    TQuarixCanvasModel other;
    const int layer = other.LayerOpen("Soundings");
    for (int i = 0; i < 20000; ++i) other.DrawPoint(i, i, layer);
    ASSERT_EQ(other.CadSave(file), 1);
  }
  map->DrawLine(0, 0, 1, 1, UserShapeLayer);
  const std::vector<TQShape*> shapes = map->Shapes;
  const std::size_t layers = map->Layers.size();
  TLongTask::ShowAfterMs = 0;
  bool cancelled = false;
  QTimer::singleShot(0, [&cancelled] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) d->cancel(), cancelled = true;
  });
  prompts::CurrentScript().shown.clear();
  prompts::CurrentScript().fileNames.push_back(QString::fromStdString(file));
  FNav->Open1->trigger();
  TLongTask::ShowAfterMs = 1000;
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(map->Shapes, shapes);
  EXPECT_EQ(map->Layers.size(), layers);
  ASSERT_FALSE(prompts::CurrentScript().shown.empty());
  EXPECT_TRUE(prompts::CurrentScript().shown.back().contains("the reading was cancelled"));
}

TEST_F(MainWindowImport, CancelChangesNothing) {
  const std::size_t layers = map->Layers.size(), shapes = map->Shapes.size();
  prompts::CurrentScript().fileNames.clear();
  FNav->Import1->trigger();
  EXPECT_EQ(map->Layers.size(), layers);
  EXPECT_EQ(map->Shapes.size(), shapes);
}

// ---------------------------------------------------------------------------
// Imports and drawings that do not fit in the memory the program may take.

// The files of each kind an import takes, and the start of the message that
// refuses one whose content does not fit ("{path}" stands for its path).
struct MemoryCase {
  std::string file, layer, refused;
};
const MemoryCase kMemoryCases[] = {
    {"soundings.xyz", "soundings", "The XYZ file {path} was not imported: it needs more memory than the program "
                                   "may still take (about "},
    {"plan.dxf", "_dxf_plan.dxf", "DXF load failed: {path} was not imported: it needs more memory than the program "
                                  "may still take (about "},
    {"route.kml", "route", "Failed to load KML/KMZ file: The KML/KMZ file {path} was not imported: it needs more "
                           "memory than the program may still take (about "},
    {"chart.kmz", "chart", "Failed to load KML/KMZ file: The KML/KMZ file {path} was not imported: it needs more "
                           "memory than the program may still take (about "},
};

std::string WithPath(std::string text, const std::string& path) {
  if (const std::size_t at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, path);
  return text;
}

// A file of that kind with `count` points: XYZ soundings, DXF points, or one
// KML line string (packed into a KMZ for .kmz). Written as it is made, so the
// test holds little of it.
void WritePoints(const std::string& path, std::size_t count) {
  const std::string ext = fs::path(path).extension().string();
  std::string kml;
  std::ofstream out;
  if (ext != ".kmz") out.open(path, std::ios::binary | std::ios::trunc);
  auto put = [&](const std::string& text) {
    if (ext == ".kmz") kml += text;
    else out << text;
  };
  if (ext == ".xyz") {
    for (std::size_t i = 0; i < count; ++i)
      put(std::to_string(500000 + i % 1000) + " " + std::to_string(4500000 + i / 1000) + " 12.5\n");
  } else if (ext == ".dxf") {
    put("0\nSECTION\n2\nENTITIES\n");
    for (std::size_t i = 0; i < count; ++i) put("0\nPOINT\n10\n" + std::to_string(i % 1000) + "\n20\n7\n");
    put("0\nENDSEC\n0\nEOF\n");
  } else {
    put("<?xml version=\"1.0\"?>\n<kml><Document><Placemark><name>Route</name><LineString><coordinates>\n");
    for (std::size_t i = 0; i < count; ++i) put("29." + std::to_string(100000 + i % 800000) + ",41.5 ");
    put("\n</coordinates></LineString></Placemark></Document></kml>\n");
  }
  if (ext != ".kmz") return;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  zip_source_t* source = zip_source_buffer(zip, kml.data(), kml.size(), 0);
  ASSERT_GE(zip_file_add(zip, "doc.kml", source, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(zip), 0);
}

// So many points that they fit in no room below `room` bytes besides what
// the allocator and the records' pool hold free: every point costs well
// over 100 bytes counted.
std::size_t PointsPast(uint64_t room) {
  const struct mallinfo2 heap = ::mallinfo2();
  return static_cast<std::size_t>((room + heap.fordblks + TQShape::PoolFreeBytes()) / 100) + 100000;
}

// Under a memory cgroup that leaves little room, every import of a file
// whose content does not fit is refused with a message naming the cgroup;
// the layer an earlier import filled keeps its shapes, nothing is logged as
// imported, and the next import that fits is taken. A drawing that does not
// fit is refused by Open the same way.
TEST_F(MainWindowImport, ImportsPastTheMemoryCgroupAreRefusedAndChangeNothing) {
  SetGrid("6378137", "27");
  const FakeCgroup cgroup(400ull << 20, 4ull << 20);
  for (const MemoryCase& c : kMemoryCases) {
    SCOPED_TRACE(c.file);
    const std::string path = env.Home() + c.file;
    WritePoints(path, 10);
    ASSERT_TRUE(Import(path).empty());
    const std::vector<TQShape*> before = ShapesOn(c.layer);
    ASSERT_FALSE(before.empty());
    const std::size_t layers = map->Layers.size();
    const std::string log = EventsLog();

    WritePoints(path, PointsPast(4ull << 20));
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    platform::SetSystemFilesRoot(cgroup.Root());
    const std::vector<std::string> shown = Import(path);
    platform::SetSystemFilesRoot("");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(WithPath(c.refused, path), 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(" MB under the memory limit of 400 MB of the cgroup /survey.scope)"), std::string::npos)
        << shown[0];
    EXPECT_EQ(ShapesOn(c.layer), before);
    EXPECT_EQ(map->Layers.size(), layers);
    EXPECT_EQ(EventsLog(), log);

    // The program goes on: a file that fits is imported.
    WritePoints(path, 20);
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
    EXPECT_TRUE(Import(path).empty());
    EXPECT_NE(ShapesOn(c.layer), before);
  }

  const std::string drawing = env.Home() + "soundings.qvt";
  {
    TQuarixCanvasModel other;
    const int layer = other.LayerOpen("Soundings");
    for (std::size_t i = 0, n = PointsPast(4ull << 20); i < n; ++i) other.DrawPoint(500000 + i % 1000, 4500000, layer);
    ASSERT_EQ(other.CadSave(drawing), 1);
  }
  const std::vector<TQShape*> shapes = map->Shapes;
  const std::size_t layers = map->Layers.size();
  prompts::CurrentScript().shown.clear();
  prompts::CurrentScript().fileNames.push_back(QString::fromStdString(drawing));
  platform::SetSystemFilesRoot(cgroup.Root());
  FNav->Open1->trigger();
  platform::SetSystemFilesRoot("");
  EXPECT_EQ(map->Shapes, shapes);
  EXPECT_EQ(map->Layers.size(), layers);
  ASSERT_FALSE(prompts::CurrentScript().shown.empty());
  const std::string told = prompts::CurrentScript().shown.back().toStdString();
  EXPECT_EQ(told.rfind("The file " + drawing + " could not be read as a drawing: it needs more memory than the "
                       "program may still take (about ", 0), 0u) << told;
  EXPECT_NE(told.find("of the cgroup /survey.scope)"), std::string::npos) << told;
}

// Runs part of a test in a child process (its limits and what it allocates
// stay there); the part's result is the child's exit status. A child the
// kernel killed, or one that aborted, fails the test. The child paints
// nothing: the threads Qt paints with are not in it.
int InChild(const std::function<int()>& part) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (QWidget* w : QApplication::topLevelWidgets()) w->setUpdatesEnabled(false);
    TLongTask::ShowAfterMs = INT_MAX;  // no progress window
    const int rc = part();
    std::fflush(stderr);
    ::_exit(rc);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "the child ended by signal %d\n", WTERMSIG(status));
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What MainWindowImport's Import does, for a child process: false (told on
// the standard error output) when the outcome is not the one expected.
struct ChildChecks {
  int failures = 0;
  void Check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::fprintf(stderr, "%s\n", what.c_str());
  }
};

// In a child process: a file that fits is imported; the file past the room
// is refused with a message naming the bound and the map stays as it was;
// then the file that fits is taken again.
int RefusedThenTaken(const MemoryCase& c, const std::string& home, const std::string& bound,
                     const std::function<std::vector<std::string>(const std::string&)>& import) {
  ChildChecks checks;
  TQuarixCanvas* map = FNav->fcad;
  const std::string path = home + c.file, small = home + "small-" + c.file;
  std::vector<std::string> taken = import(small);
  checks.Check(taken.empty(), c.file + ": a small file was refused: " + (taken.empty() ? "" : taken[0]));
  const std::vector<TQShape*> shapes = map->Shapes;
  const std::size_t layers = map->Layers.size();
  const std::vector<std::string> shown = import(path);
  checks.Check(shown.size() == 1, c.file + ": " + std::to_string(shown.size()) + " messages");
  if (!shown.empty()) {
    checks.Check(shown[0].rfind(WithPath(c.refused, path), 0) == 0, c.file + ": told " + shown[0]);
    checks.Check(shown[0].find(bound) != std::string::npos, c.file + ": the bound is not named: " + shown[0]);
  }
  checks.Check(map->Shapes == shapes, c.file + ": the map's shapes changed");
  checks.Check(map->Layers.size() == layers, c.file + ": the layers changed");
  fs::last_write_time(small, fs::last_write_time(small) + std::chrono::seconds(5));
  taken = import(small);
  checks.Check(taken.empty(), c.file + ": a small file was refused after: " + (taken.empty() ? "" : taken[0]));
  return checks.failures == 0 ? 0 : 1;
}

// Under a real data limit (RLIMIT_DATA) with little room left, in a child
// process: every import past it is refused before an allocation fails, the
// map keeps what it had and the program goes on to take a file that fits.
TEST_F(MainWindowImport, ImportsPastTheDataLimitAreRefusedAndTheProgramGoesOn) {
  SetGrid("6378137", "27");
  constexpr uint64_t kRoom = 48ull << 20;
  for (const MemoryCase& c : kMemoryCases) {
    WritePoints(env.Home() + c.file, PointsPast(kRoom));
    WritePoints(env.Home() + "small-" + c.file, 10);
  }
  const std::string home = env.Home();
  for (const MemoryCase& c : kMemoryCases) {
    const int rc = InChild([&] {
      std::ifstream status("/proc/self/status");
      uint64_t dataKb = 0;
      for (std::string line; std::getline(status, line);)
        if (line.rfind("VmData:", 0) == 0) dataKb = std::stoull(line.substr(7));
      rlimit limit{};
      ::getrlimit(RLIMIT_DATA, &limit);
      limit.rlim_cur = dataKb * 1024 + kRoom;
      if (dataKb == 0 || ::setrlimit(RLIMIT_DATA, &limit) != 0) return 3;
      return RefusedThenTaken(c, home, "the data size limit (RLIMIT_DATA) of ",
                              [this](const std::string& p) { return Import(p); });
    });
    EXPECT_EQ(rc, 0) << c.file;
  }
}

// Runs a test of this program (one that skips unless its environment is
// given) in a process of its own, started afresh: what it holds is its own
// from the start. Empty when it passed, else why not and its output.
std::string RunAlone(const std::string& test, const std::vector<std::pair<std::string, std::string>>& extra) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  for (const auto& [key, value] : extra) environment.insert(QString::fromStdString(key), QString::fromStdString(value));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--gtest_filter=MainWindowImport." + test)});
  if (!child.waitForFinished(180000)) return "it did not end within 3 minutes";
  const std::string output = child.readAll().toStdString();
  if (child.exitStatus() != QProcess::NormalExit) return "it was killed or crashed:\n" + output;
  if (child.exitCode() != 0 || output.find("[  PASSED  ] 1 test") == std::string::npos)
    return "it failed (exit " + std::to_string(child.exitCode()) + "):\n" + output;
  return {};
}

// A memory cgroup of the test's own, when the system lets one be made (as
// root with a writable cgroup file system: cgroup v2 at /sys/fs/cgroup, or
// v1's memory hierarchy below the process's own cgroup); removed at the end.
class RealCgroup {
 public:
  explicit RealCgroup(uint64_t limit) {
    const std::string name = "quarix-test-" + std::to_string(::getpid());
    std::string controllers;
    std::getline(std::ifstream("/sys/fs/cgroup/cgroup.subtree_control"), controllers);
    if (controllers.find("memory") != std::string::npos) {
      Make("/sys/fs/cgroup/" + name, "memory.max", limit);
      if (!folder_.empty()) std::ofstream(folder_ + "/memory.swap.max") << "0\n";
      return;
    }
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
      const std::size_t a = line.find(':'), b = line.find(':', a + 1);
      if (b == std::string::npos || ("," + line.substr(a + 1, b - a - 1) + ",").find(",memory,") == std::string::npos)
        continue;
      const std::string own = "/sys/fs/cgroup/memory" + line.substr(b + 1);
      if (fs::is_directory(own)) Make(own + "/" + name, "memory.limit_in_bytes", limit);
    }
  }
  ~RealCgroup() {
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  // Empty when none could be made, and why in Why().
  const std::string& Folder() const { return folder_; }
  const std::string& Why() const { return why_; }
 private:
  void Make(const std::string& folder, const char* limitFile, uint64_t limit) {
    if (::mkdir(folder.c_str(), 0755) != 0) {
      why_ = "no memory cgroup can be made here (mkdir " + folder + ": " + std::strerror(errno) + ")";
      return;
    }
    std::ofstream out(folder + "/" + limitFile);
    out << limit << "\n";
    out.flush();
    if (!out) {
      ::rmdir(folder.c_str());
      why_ = "the memory limit of a new cgroup cannot be set here (" + folder + ")";
      return;
    }
    // A process must be able to move into it (a container may refuse).
    const pid_t probe = ::fork();
    if (probe == 0) {
      std::ofstream procs(folder + "/cgroup.procs");
      procs << "0\n";
      procs.flush();
      ::_exit(procs ? 0 : 1);
    }
    int status = 1;
    if (probe < 0 || ::waitpid(probe, &status, 0) != probe || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ::rmdir(folder.c_str());
      why_ = "no process can be moved into a new memory cgroup here (" + folder + ")";
      return;
    }
    folder_ = folder;
  }
  std::string folder_;
  std::string why_ = "this system has no memory cgroup controller the test can use";
};

// The same under a real memory cgroup whose limit leaves little room: the
// kernel would kill the program at its limit, without a word; the imports
// are refused with a message naming the cgroup instead. Each import runs in
// a process of its own, started afresh in the cgroup (ChildInAMemoryCgroup
// below), so that everything it holds is charged there.
TEST_F(MainWindowImport, ImportsPastARealMemoryCgroupAreRefusedAndTheProgramGoesOn) {
  constexpr uint64_t kLimit = 160ull << 20;
  const RealCgroup cgroup(kLimit);
  if (cgroup.Folder().empty()) GTEST_SKIP() << cgroup.Why();
  for (std::size_t i = 0; i < std::size(kMemoryCases); ++i) {
    const MemoryCase& c = kMemoryCases[i];
    WritePoints(env.Home() + c.file, PointsPast(kLimit));
    WritePoints(env.Home() + "small-" + c.file, 10);
    EXPECT_EQ(RunAlone("ChildInAMemoryCgroup", {{"QUARIX_TEST_CGROUP", cgroup.Folder()},
                                                {"QUARIX_TEST_CASE", std::to_string(i)},
                                                {"QUARIX_TEST_FILES", env.Home()}}),
              "")
        << c.file;
  }
}

// The child's half of the test above: in the cgroup it is given, before
// anything else.
TEST_F(MainWindowImport, ChildInAMemoryCgroup) {
  const char* folder = std::getenv("QUARIX_TEST_CGROUP");
  if (!folder) GTEST_SKIP() << "run by ImportsPastARealMemoryCgroupAreRefusedAndTheProgramGoesOn";
  {
    std::ofstream procs(std::string(folder) + "/cgroup.procs");
    procs << "0\n";
    procs.flush();
    ASSERT_TRUE(procs) << folder;
  }
  SetGrid("6378137", "27");
  const MemoryCase& c = kMemoryCases[std::stoul(std::getenv("QUARIX_TEST_CASE"))];
  EXPECT_EQ(RefusedThenTaken(c, std::getenv("QUARIX_TEST_FILES"), " of the cgroup /",
                             [this](const std::string& p) { return Import(p); }),
            0);
}

}  // namespace
