/*
 * Tests TQuarixKMZLoader and the free KMZ helpers: coordinate tuple reading, placemark and
 * geometry parsing, error texts, cut-short documents, coordinate conversion, KMZ expansion into a
 * work folder, the choice of KML inside an archive, archive links, entry-name rules, size caps and
 * text encodings. The KMLLoader fixture points TMPDIR at a tmp folder inside the TempEnv home for
 * each test and restores it afterwards, so every work folder the loader makes lands where
 * WorkFolders can count the "temp_kmz_" leftovers. Most tests reuse one loader across several
 * calls and expect each call to replace the previous results and error.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>

#include "drawingfiles/QuarixKMZLoader.h"
#include "drawingfiles/kmlfiles.h"
#include "platform/errortext.h"
#include "platform/paths.h"
#include "tests/support/failingread.h"
#include "tests/support/tempenv.h"

namespace fs = std::filesystem;

namespace {

// Wraps inner markup in a bare Placemark element; cases that need attributes on the Placemark tag
// write it by hand.
std::string Placemark(const std::string& inner) { return "<Placemark>" + inner + "</Placemark>"; }

// Fixture shared by most tests; it gives each test its own TMPDIR and a loader that is made after,
// and destroyed before, env because of the member order.
class KMLLoader : public ::testing::Test {
 protected:
  // The system's temporary folder of this test, where KMZ archives are expanded.
  void SetUp() override {
    // qgetenv gives a null QByteArray when TMPDIR is unset, which TearDown uses to tell "unset"
    // apart from "set to empty".
    oldTmp = qgetenv("TMPDIR");
    // The folder must exist before TMPDIR points at it, since the loader's work folders are
    // expected directly under it.
    fs::create_directory(Tmp());
    qputenv("TMPDIR", QByteArray::fromStdString(Tmp()));
  }
  void TearDown() override {
    // Puts TMPDIR back exactly as it was, unsetting it if it had not been set, so later tests see
    // the original environment.
    if (oldTmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTmp);
  }
  std::string Tmp() const { return env.Home() + "tmp"; }
  // Writes in binary mode so byte-order marks and CR bytes reach the file unchanged; returns the
  // full path for LoadFromFile.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = env.ProgramFolder() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // What is left in the temporary folder and the program folder besides the
  // program's own files.
  int WorkFolders() const {
    // Counts entries of both folders whose names begin with "temp_kmz_" (rfind at 0 is a prefix
    // test); 0 means every work folder was removed.
    int n = 0;
    for (const std::string& folder : {Tmp(), env.ProgramFolder()})
      for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("temp_kmz_", 0) == 0) ++n;
    return n;
  }
  TempEnv env;
  QByteArray oldTmp;
  TQuarixKMZLoader loader;
};

// Each case lists the tuples expected and how many tuples were dropped as unreadable.
TEST_F(KMLLoader, CoordinateTuples) {
  struct Case {
    const char* what;
    std::string coordinates;
    std::vector<std::array<double, 3>> points;  // longitude, latitude, altitude
    std::size_t unreadable;
  } cases[] = {
      {"one tuple", "29.5,41.5,0", {{29.5, 41.5, 0}}, 0},
      {"two numbers", "29.5,41.5", {{29.5, 41.5, 0}}, 0},
      {"lines and tabs", "\n\t\t29,41,1\r\n\t29.1,41.05,2\n\t\t29.2,41.1,3\t\n",
       {{29, 41, 1}, {29.1, 41.05, 2}, {29.2, 41.1, 3}}, 0},
      {"lines ended by CR alone", "29,41,1\r29.1,41.05,2\r\r29.2,41.1,3\r",
       {{29, 41, 1}, {29.1, 41.05, 2}, {29.2, 41.1, 3}}, 0},
      {"0 N 0 E is a place", "0,0,5 -0.0,0 0,51.5", {{0, 0, 5}, {0, 0, 0}, {0, 51.5, 0}}, 0},
      {"text is no position", "east,north abc,51.5 0.1,x 1e1,-2.5 29 ,51.5 0.1, 0.1,,3", {{10, -2.5, 0}}, 7},
      {"bad altitude gives 0", "1,2,high", {{1, 2, 0}}, 0},
  };
  // Worked case "text is no position": whitespace splits it into 8 tuples ("east,north",
  // "abc,51.5", "0.1,x", "1e1,-2.5", "29", ",51.5", "0.1,", "0.1,,3"); only "1e1,-2.5" gives a
  // point (10, -2.5), so 7 are unreadable.
  for (const Case& c : cases) {
    std::vector<TKMLPoint> points;
    // Cleared by hand before each case so each expectation counts only that case's tuples.
    loader.UnreadableTuples = 0;
    loader.ParseCoordinates(c.coordinates, points);
    EXPECT_EQ(loader.UnreadableTuples, c.unreadable) << c.what;
    ASSERT_EQ(points.size(), c.points.size()) << c.what;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_DOUBLE_EQ(points[i].Longitude, c.points[i][0]) << c.what;
      EXPECT_DOUBLE_EQ(points[i].Latitude, c.points[i][1]) << c.what;
      EXPECT_DOUBLE_EQ(points[i].Altitude, c.points[i][2]) << c.what;
      // No OnConvertCoordinate is set in this test, so no point is marked converted.
      EXPECT_FALSE(points[i].Converted);
    }
  }
}

// Of the seven placemarks only three are kept: those without geometry, with a misspelt <Points> or
// empty <Point/>, with lower-case <point>, or with an unclosed LineString are dropped.
TEST_F(KMLLoader, PlacemarksAndGeometries) {
  const std::string kml =
      "<kml><Document>" +
      Placemark("<name>\r\n  Harbour \t</name><description>a &amp; b</description>"
                "<Polygon><outerBoundaryIs><LinearRing><coordinates>1,1 2,1 2,2 1,1</coordinates>"
                "</LinearRing></outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>"
                "1.2,1.2 1.4,1.2 1.2,1.2</coordinates></LinearRing></innerBoundaryIs></Polygon>"
                "<LineString><coordinates>5,5 6,6</coordinates></LineString>"
                "<Point><coordinates>7,7</coordinates></Point>"
                "<Point><coordinates>8,8</coordinates></Point>") +
      Placemark("<name>no geometry</name>") +
      "<Placemark id=\"p>3\"><name xml:lang='en'>attribute</name><Point id=\"g\">"
      "<coordinates >9,9</coordinates></Point ></Placemark>" +
      Placemark("<name/><Points><coordinates>9,9</coordinates></Points><Point/>") +
      Placemark("<name>lower case</name><point><coordinates>9,9</coordinates></point>") +
      Placemark("<name>unclosed</name><LineString><coordinates>3,3 4,4</coordinates>") +
      Placemark("<Point><coordinates>10,11,12</coordinates></Point>") + "</Document></kml>";
  ASSERT_TRUE(loader.ParseKML(kml));
  ASSERT_EQ(loader.Placemarks.size(), 3u);
  const TKMLPlacemark& harbour = loader.Placemarks[0];
  // CR, LF, spaces and tabs around the name are trimmed.
  EXPECT_EQ(harbour.Name, "Harbour");
  EXPECT_EQ(harbour.Description, "a & b");
  ASSERT_EQ(harbour.Geometries.size(), 4u);
  // Geometries come out grouped as points, then lines, then polygons, whatever their order in the
  // document.
  const int types[] = {kmlPoint, kmlPoint, kmlLineString, kmlPolygon};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(harbour.Geometries[i].Type, types[i]);
  EXPECT_EQ(harbour.Geometries[0].Points[0].Longitude, 7);
  EXPECT_EQ(harbour.Geometries[1].Points[0].Longitude, 8);
  EXPECT_EQ(harbour.Geometries[3].Points.size(), 4u);  // outer ring only
  // Attributes on any element, quoted '>' among them, are read past.
  EXPECT_EQ(loader.Placemarks[1].Name, "attribute");
  EXPECT_EQ(loader.Placemarks[1].Geometries[0].Points[0].Longitude, 9);
  // The empty <name/> of the fourth placemark does not survive, so the third kept placemark is the
  // nameless one with the 10,11,12 point.
  EXPECT_EQ(loader.Placemarks[2].Name, "");
  EXPECT_EQ(loader.Placemarks[2].Geometries[0].Points[0].Altitude, 12);

  // Four points: the harbour's two, the "attribute" placemark's one and the last one, whose
  // latitude is 11.
  const auto points = loader.GetAllPoints();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[3].Latitude, 11);
  // Polygons count as lines: the harbour's LineString gives 2 points and its outer ring 4.
  const auto lines = loader.GetAllLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 2u);
  EXPECT_EQ(lines[1].size(), 4u);
}

TEST_F(KMLLoader, FailuresOfParse) {
  EXPECT_FALSE(loader.ParseKML(""));
  EXPECT_EQ(loader.LastError, "Empty KML content");
  EXPECT_FALSE(loader.ParseKML(Placemark("<name>a</name>") + Placemark("<name>b</name>")));
  EXPECT_EQ(loader.LastError,
            "No placemark with Point, LineString or Polygon coordinates found in the KML file (2 "
            "placemarks read)");
  // The space after the comma splits "29.5, 41.5" into "29.5," and "41.5", two unreadable tuples,
  // so no geometry remains and the count is added to the error text.
  EXPECT_FALSE(loader.ParseKML(Placemark("<Point><coordinates>29.5, 41.5</coordinates></Point>")));
  EXPECT_EQ(loader.LastError,
            "No placemark with Point, LineString or Polygon coordinates found in the KML file (1 "
            "placemarks read); left out 2 coordinate tuples whose longitude or latitude is not a number");
  // A document with no Placemark element at all gets its own message, distinct from placemarks
  // without coordinates.
  EXPECT_FALSE(loader.ParseKML("<kml><Document><name>x</name></Document></kml>"));
  EXPECT_EQ(loader.LastError, "No placemark found in the KML file");
  // The previous call left 2 unreadable tuples; a new parse starts its count and its placemarks
  // afresh.
  EXPECT_EQ(loader.UnreadableTuples, 0u);
  EXPECT_TRUE(loader.Placemarks.empty());
}

// A document that ends before its root element is closed was cut short: it
// is refused whole, whatever placemarks its first part holds.
TEST_F(KMLLoader, ADocumentCutShortIsRefusedWhole) {
  const std::string point = Placemark("<name>p</name><Point><coordinates>1,2</coordinates></Point>");
  // Whole documents pass even with a prolog, a comment, a DOCTYPE with an internal subset, a
  // namespace prefix, a space inside the end tag, or no root element at all.
  const struct {
    std::string text;
    const char* root;  // the element never closed; empty when the document is whole
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">" + point +
           "</kml >\r\n",
       ""},
      {"<!DOCTYPE kml [ <!ENTITY a \"b\"> ]>\n<kml>" + point + "</kml>", ""},
      {"<kml:kml>" + point + "</kml:kml>", ""},
      {point + point, ""},
      {"<?xml version=\"1.0\"?>\n<kml><Document>" + point + "<Placemark><name>q</name><Point><coord", "kml"},
      {"<kml><Document>" + point + "</Document></km", "kml"},
      {"<kml:kml>" + point + "</kml>", "kml:kml"},
  };
  // The last case closes <kml:kml> with </kml>; a mismatched end tag leaves the root counted as
  // never closed.
  for (const auto& c : cases) {
    const bool read = loader.ParseKML(c.text);
    // A case must be read exactly when its root field is empty.
    EXPECT_EQ(read, std::string(c.root).empty()) << c.text;
    if (!read) {
      EXPECT_EQ(loader.LastError, "The KML file ends before its document does: its <" + std::string(c.root) +
                                      "> element is never closed (the file may be cut short)");
      EXPECT_TRUE(loader.Placemarks.empty());
    }
  }
}

// The DOCTYPE declares an external entity pointing at a file; the name must keep the literal
// "&ent;" text.
TEST_F(KMLLoader, EntitiesAreNeverResolved) {
  const std::string kml =
      "<!DOCTYPE doc [ <!ENTITY ent SYSTEM \"file:///etc/passwd\"> ]>\n<kml>" +
      Placemark("<name>&ent;</name><Point><coordinates>1,2,3</coordinates></Point>") + "</kml>";
  ASSERT_TRUE(loader.ParseKML(kml));
  EXPECT_EQ(loader.Placemarks[0].Name, "&ent;");
}

TEST_F(KMLLoader, ConversionDuringParseAndAgain) {
  int calls = 0;
  double refused = 1;  // the longitude the conversion cannot take
  // The callback receives latitude before longitude and writes grid x and y; returning false
  // leaves the point unconverted.
  loader.OnConvertCoordinate = [&](double& x, double& y, double lat, double lon) {
    ++calls;
    if (lon == refused) return false;
    x = lon * 1000;
    y = lat * 1000;
    return true;
  };
  // The callback runs once per point during ParseKML: longitude 1 is refused, longitude 3 becomes
  // (3000, 4000).
  ASSERT_TRUE(loader.ParseKML(Placemark("<LineString><coordinates>1,2 3,4</coordinates></LineString>")));
  EXPECT_EQ(calls, 2);
  // A reference into loader.Placemarks; the checks after ConvertCoordinates rely on conversion
  // updating these points in place.
  const auto& points = loader.Placemarks[0].Geometries[0].Points;
  EXPECT_FALSE(points[0].Converted);
  EXPECT_TRUE(points[1].Converted);
  EXPECT_EQ(points[1].X, 3000);
  EXPECT_EQ(points[1].Y, 4000);
  // Each conversion says afresh whether the point has a place in the grid.
  refused = 3;
  // Running conversion again calls the callback for both points: point 0 now gets X 1000, and
  // point 1, refused this time, loses its Converted flag.
  loader.ConvertCoordinates();
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(points[0].Converted);
  EXPECT_EQ(points[0].X, 1000);
  EXPECT_FALSE(points[1].Converted);
}

TEST_F(KMLLoader, KmlAndKmzFilesGiveTheSamePlacemarks) {
  for (const char* name : {"kml/harbour.kml", "kml/harbour.kmz", "kml/evil.kmz"}) {
    // A fresh loader for each file, so no state carries over from the previous one.
    TQuarixKMZLoader l;
    ASSERT_TRUE(l.LoadFromFile(TestData(name))) << name << ": " << l.LastError;
    ASSERT_EQ(l.Placemarks.size(), 3u) << name;
    EXPECT_EQ(l.Placemarks[0].Name, "Buoy 1");
    EXPECT_EQ(l.Placemarks[1].Geometries[0].Points.size(), 3u);
    EXPECT_EQ(l.Placemarks[2].Name, "Harbour");
    // The polygon has 5 outer-ring points; any inner ring is not counted.
    EXPECT_EQ(l.Placemarks[2].Geometries[0].Points.size(), 5u);  // no inner ring
    // LoadFromFile removes its work folder and clears TempFolder before returning.
    EXPECT_TRUE(l.TempFolder.empty());
    EXPECT_EQ(WorkFolders(), 0) << name;
  }
  // The climbing entry of evil.kmz was not written anywhere.
  const fs::path root = fs::path(env.ProgramFolder()).parent_path();
  EXPECT_FALSE(fs::exists(root / "evil.txt"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "evil.txt"));
}

TEST_F(KMLLoader, WorkFolderOfAnExtraction) {
  // Unlike LoadFromFile, ExtractKMZ leaves the work folder and its path in TempFolder until
  // RemoveTempFolder is called.
  const std::string text = loader.ExtractKMZ(TestData("kml/harbour.kmz"));
  EXPECT_EQ(loader.TempFolder.rfind(Tmp() + "/temp_kmz_", 0), 0u) << loader.TempFolder;
  // The work folder gives read, write and search rights to the owner only.
  EXPECT_EQ(fs::status(loader.TempFolder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_regular_file(loader.TempFolder + "/temp.zip"));
  EXPECT_TRUE(fs::is_regular_file(loader.TempFolder + "/doc.kml"));
  EXPECT_EQ(text.rfind("<?xml version=", 0), 0u);
  // The first LF comes right after a CR, so lines of the extracted text end with CR LF.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // lines joined with CR LF
  // 8 is the length of "</kml>\r\n".
  EXPECT_EQ(text.substr(text.size() - 8), "</kml>\r\n");
  const std::string first = loader.TempFolder;
  loader.RemoveTempFolder();
  EXPECT_TRUE(loader.TempFolder.empty());
  EXPECT_EQ(WorkFolders(), 0);

  // A folder of that name made meanwhile by someone else is never taken.
  fs::create_directory(first);
  std::ofstream(first + "/keep.txt") << "mine";
  ASSERT_TRUE(loader.LoadFromFile(TestData("kml/harbour.kmz")));
  EXPECT_TRUE(fs::exists(first + "/keep.txt"));
  EXPECT_EQ(WorkFolders(), 1);
}

// An administrator's install: the program's folder cannot be written (here
// it cannot even be made, which holds for root as well). KMZ files import
// all the same; a temporary folder that cannot be used is told with its cause.
TEST_F(KMLLoader, KmzImportsWhereTheProgramFolderCannotBeWritten) {
  // A regular file used as a folder: nothing can be made under it, whatever the user's rights.
  const std::string file = env.Home() + "plain-file";
  std::ofstream(file) << "x";
  platform::SetProgramPathForTests(file + "/prog/QuarixDM");
  EXPECT_TRUE(loader.LoadFromFile(TestData("kml/harbour.kmz"))) << loader.LastError;
  EXPECT_EQ(loader.Placemarks.size(), 3u);
  EXPECT_EQ(WorkFolders(), 0);

  // With TMPDIR a regular file too, no work folder can be made and the error carries the system
  // text of ENOTDIR.
  qputenv("TMPDIR", QByteArray::fromStdString(file));
  EXPECT_FALSE(loader.LoadFromFile(TestData("kml/harbour.kmz")));
  EXPECT_EQ(loader.LastError, "Failed to copy KMZ file: no work folder could be made in " + file + " (" +
                                  platform::ErrorText(ENOTDIR) + ")");
  // Points the program path back to the test's program folder.
  platform::SetProgramPathForTests(env.ProgramFolder() + "QuarixDM");
}

TEST_F(KMLLoader, WhichKmlOfAnArchive) {
  const struct {
    const char* file;
    // contains is null when no KML text is expected; the text must then be empty.
    const char* contains;  // in the KML text chosen, or the error
    const char* error;
  } cases[] = {
      {"kml/doc.kmz", "<name>doc.kml</name>", ""},
      {"kml/hier.kmz", "<href>within.kml</href>", ""},
      {"kml/multikml-nodoc.kmz", "<name>b.kml</name>", ""},  // top level only
      {"kml/nokml.kmz", nullptr, "No KML file found in KMZ archive"},
      {"kml/bad-too-large.kmz", nullptr,
       "The KML file hello.kml of the KMZ archive was not expanded: it expands to 4.0 GB, more "
       "than the 64 MB one entry may hold"},
      {"kml/overflow_bad_offset.kmz", nullptr,
       "The KML file kmlsamples.kml of the KMZ archive was not expanded: its data cannot be read "
       "whole (damaged, or more than the 64 MB allowed)"},
      {"kml/harbour.kml", nullptr, "The KMZ file is not a zip archive or is damaged: "},
      {"kml/link-doc.kmz", nullptr, "No KML file found in KMZ archive"},
  };
  // Each archive gets its own loader so one case's LastError cannot leak into the next.
  for (const auto& c : cases) {
    TQuarixKMZLoader l;
    const std::string text = l.ExtractKMZ(TestData(c.file));
    std::string want = c.error;
    // An expected message ending in a space is completed with the archive path, as the loader
    // appends it.
    if (!want.empty() && want.back() == ' ') want += TestData(c.file);  // ends with the path
    EXPECT_EQ(l.LastError, want) << c.file;
    if (c.contains)
      EXPECT_NE(text.find(c.contains), std::string::npos) << c.file;
    else
      EXPECT_EQ(text, "") << c.file;
    // Called after failures too; no case may leave a work folder behind.
    l.RemoveTempFolder();
    EXPECT_EQ(WorkFolders(), 0) << c.file;
  }
}

// Names and descriptions are XML character data: entities, character
// references and CDATA sections read as XML defines them; what XML does not
// define stays as written.
TEST_F(KMLLoader, NamesAreDecoded) {
  const struct {
    const char* raw;
    const char* name;
  } cases[] = {
      {"A &amp; B", "A & B"},
      {"&lt;1&gt; &quot;x&quot; &apos;y&apos;", "<1> \"x\" 'y'"},
      {"&#65;&#x42;&#x15f;", "AB\xC5\x9F"},
      {"<![CDATA[Pier & <Quay>]]>", "Pier & <Quay>"},
      {"  <![CDATA[ a ]]>b ", "a b"},
      {"&nbsp;&#0;&#xD800;&#12", "&nbsp;&#0;&#xD800;&#12"},
      {"<![CDATA[open", "open"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(loader.ParseKML(Placemark(std::string("<name>") + c.raw +
                                          "</name><Point><coordinates>1,2</coordinates></Point>")))
        << c.raw;
    EXPECT_EQ(loader.Placemarks[0].Name, c.name) << c.raw;
  }
}

// GIS tools write a doc.kml that links to the layers inside the archive.
// Links are followed to entries of the same archive only.
TEST_F(KMLLoader, ArchiveLinksAreFollowedInsideTheArchiveOnly) {
  // The archive's doc.kml links to layers; four placemarks come from the linked entries, and the
  // entity in the name is decoded.
  ASSERT_TRUE(loader.LoadFromFile(TestData("gis/harbour-libkml.kmz")));
  EXPECT_EQ(loader.Placemarks.size(), 4u);
  EXPECT_EQ(loader.Placemarks[0].Name, "Pier & Quay");
  EXPECT_EQ(WorkFolders(), 0);

  // within.kml is followed (its placemark has no geometry); outside.kml is
  // not in the archive.
  EXPECT_FALSE(loader.LoadFromFile(TestData("kml/hier.kmz")));
  EXPECT_EQ(loader.LastError,
            "No placemark with Point, LineString or Polygon coordinates found in the KML file (1 "
            "placemarks read); the linked file outside.kml is not in the archive");

  // Only relative links that resolve to a .kml entry inside the archive are followed, even when
  // percent-encoded or routed through "./" and "..".
  const struct {
    const char* href;
    bool followed;
  } links[] = {{"layers/a.kml", true},         {"./layers/../layers/a.kml", true},
               {"layers%2Fa.kml", true},       {"../a.kml", false},
               {"/etc/a.kml", false},          {"http://127.0.0.1/layers/a.kml", false},
               {"file:///layers/a.kml", false}, {"layers/a.txt", false}};
  for (const auto& l : links) {
    const std::string kmz = env.Home() + "links.kmz";
    // Removes the archive of the previous case, since ZIP_CREATE would open an existing one and
    // the entries added below would clash with its names.
    fs::remove(kmz);
    int error = 0;
    zip_t* za = zip_open(kmz.c_str(), ZIP_CREATE, &error);
    ASSERT_NE(za, nullptr);
    const std::string doc = std::string("<kml><NetworkLink><Link><href>") + l.href + "</href></Link></NetworkLink></kml>";
    const std::string layer = Placemark("<name>linked</name><Point><coordinates>1,2</coordinates></Point>");
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"doc.kml", doc}, {"layers/a.kml", layer},
                                     {"layers/a.txt", layer}}) {
      // The last argument hands the strdup copy to libzip, which frees it when the source is
      // released.
      zip_source_t* src = zip_source_buffer(za, strdup(text.c_str()), text.size(), 1);
      ASSERT_GE(zip_file_add(za, name.c_str(), src, 0), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
    // doc.kml has no placemark of its own, so the load succeeds only when the link to the layer is
    // followed.
    EXPECT_EQ(loader.LoadFromFile(kmz), l.followed) << l.href;
  }
}

// A zip of stored entries that all hold the one byte "x", written directly
// (libzip takes long to write ten thousand entries).
void WriteZipOfX(const std::string& path, const std::vector<std::string>& names) {
  std::string zip, central;
  // Little-endian writers; u16 keeps only the low 16 bits of its value.
  auto u16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); };
  auto u32 = [&u16](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
  const uint32_t crc = 0x8CDC1683;  // CRC-32 of "x"
  for (const std::string& name : names) {
    // Taken before the local header is written, so the central record points at the header's first
    // byte.
    const auto offset = static_cast<uint32_t>(zip.size());
    // Signature, version 20, no flags, method 0 (stored), zero time and date, then the CRC.
    u32(zip, 0x04034b50), u16(zip, 20), u16(zip, 0), u16(zip, 0), u32(zip, 0), u32(zip, crc);
    u32(zip, 1), u32(zip, 1), u16(zip, static_cast<uint32_t>(name.size())), u16(zip, 0);
    zip += name + "x";
    u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0);
    u32(central, 0), u32(central, crc), u32(central, 1), u32(central, 1);
    u16(central, static_cast<uint32_t>(name.size())), u16(central, 0), u16(central, 0), u16(central, 0);
    u16(central, 0), u32(central, 0), u32(central, offset);
    central += name;
  }
  const auto at = static_cast<uint32_t>(zip.size());
  zip += central;
  // Disk numbers 0, the entry count twice (this disk and total), the central directory size and
  // offset, and an empty comment.
  u32(zip, 0x06054b50), u16(zip, 0), u16(zip, 0), u16(zip, static_cast<uint32_t>(names.size()));
  u16(zip, static_cast<uint32_t>(names.size())), u32(zip, static_cast<uint32_t>(central.size())), u32(zip, at);
  u16(zip, 0);
  std::ofstream(path, std::ios::binary) << zip;
}

// An archive whose KML lies past the entries read says so.
TEST_F(KMLLoader, KmlPastTheEntryCapIsTold) {
  std::vector<std::string> names;
  // Fillers that the expansion refuses without writing anything.
  for (int i = 0; i < 10000; ++i) names.push_back("../" + std::to_string(i) + ".txt");
  names.push_back("doc.kml");
  const std::string kmz = env.Home() + "many.kmz";
  WriteZipOfX(kmz, names);
  EXPECT_FALSE(loader.LoadFromFile(kmz));
  EXPECT_EQ(loader.LastError,
            "No KML file found in the first 10000 entries of the KMZ archive; it holds 10001 entries, "
            "and those past the first 10000 are not read");
}

TEST_F(KMLLoader, HostileEntriesStayInsideTheWorkFolder) {
  loader.ExtractKMZ(TestData("kml/hostile-entries.kmz"));
  // The work folder is kept after ExtractKMZ, so the written entries can be inspected.
  const fs::path work = loader.TempFolder;
  EXPECT_TRUE(fs::is_regular_file(work / "doc.kml"));
  EXPECT_TRUE(fs::is_regular_file(work / "inner" / "deep.txt"));
  // A link entry must not become a symbolic link on disk.
  EXPECT_FALSE(fs::is_symlink(work / "sub" / "link"));
  EXPECT_FALSE(fs::exists("/tmp/quarix-absolute.txt"));
  EXPECT_FALSE(fs::exists("/etc/escape.txt"));
  // Backslash entries must not climb into the parent or grandparent of the program folder.
  const fs::path root = fs::path(env.ProgramFolder()).parent_path();
  EXPECT_FALSE(fs::exists(root / "backslash.txt"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "backslash.txt"));
}

TEST_F(KMLLoader, SizeCapsRefuseLargeEntries) {
  const std::string folder = env.ProgramFolder() + "caps";
  fs::create_directory(folder);
  TKMZLimits limits;
  limits.MaxEntryBytes = 500;  // doc.kml holds 962 bytes
  // An entry over MaxEntryBytes is skipped without failing the expansion, so true is returned
  // while doc.kml is missing.
  EXPECT_TRUE(ExpandKMZArchive(TestData("kml/harbour.kmz"), folder, limits));
  EXPECT_FALSE(fs::exists(folder + "/doc.kml"));
  // A file that is no zip archive fails with the default limits.
  EXPECT_FALSE(ExpandKMZArchive(TestData("kml/harbour.kml"), folder));  // not a zip
}

TEST(KMZEntryNames, SafeAndUnsafe) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {{"doc.kml", true},       {"files/a.png", true}, {"a..b.kml", true},
               {"../x", false},         {"a/../../x", false},  {"/etc/x", false},
               {"\\x", false},          {"C:/x", false},       {"a\\..\\x", false},
               {"..", false},           {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSafeKMZEntryName(c.name), c.safe) << c.name;

  // Deep or overlong names are refused before any folder is made for them.
  std::string deep;
  // kMaxKMZEntryLevels folder levels are allowed, with or without a file name; one level more is
  // refused.
  for (int i = 0; i < kMaxKMZEntryLevels; ++i) deep += "d/";
  EXPECT_TRUE(IsSafeKMZEntryName(deep + "doc.kml"));
  EXPECT_TRUE(IsSafeKMZEntryName(deep));  // a folder entry at the deepest level
  EXPECT_FALSE(IsSafeKMZEntryName("d/" + deep + "doc.kml"));
  // A name of exactly kMaxKMZEntryNameBytes bytes passes, one byte more fails.
  EXPECT_TRUE(IsSafeKMZEntryName(std::string(kMaxKMZEntryNameBytes, 'a')));
  EXPECT_FALSE(IsSafeKMZEntryName(std::string(kMaxKMZEntryNameBytes + 1, 'a')));
}

TEST_F(KMLLoader, FileErrorsAndEncodings) {
  const std::string missing = env.ProgramFolder() + "none.kml";
  EXPECT_FALSE(loader.LoadFromFile(missing));
  EXPECT_EQ(loader.LastError, "File not found: " + missing);

  EXPECT_FALSE(loader.LoadFromFile(Write("empty.kml", "")));
  EXPECT_EQ(loader.LastError, "Empty KML content");

  // UTF-16 with a byte-order mark; a name with a non-ASCII letter.
  const std::u16string kml = u"<Placemark><name>Liman \u0130\u00e7i</name><Point><coordinates>"
                             u"29.5,41.5</coordinates></Point></Placemark>";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // Each UTF-16 unit is split into two bytes in both orders; all characters lie in the basic
  // plane, so no surrogate pairs occur.
  for (char16_t u : kml) {
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  for (const auto& [name, bytes] :
       {std::pair{"le.kml", le}, {"be.kml", be},
        {"bom8.KML", "\xEF\xBB\xBF" + std::string(reinterpret_cast<const char*>(
                                           u8"<Placemark><name>Liman \u0130\u00e7i</name><Point>"
                                           u8"<coordinates>29.5,41.5</coordinates></Point></Placemark>"))}}) {
    TQuarixKMZLoader l;
    ASSERT_TRUE(l.LoadFromFile(Write(name, bytes))) << name;
    EXPECT_EQ(l.Placemarks[0].Name, "Liman \xC4\xB0\xC3\xA7i") << name;
  }
  // Upper-case extension takes the archive road.
  fs::copy_file(TestData("kml/harbour.kmz"), env.ProgramFolder() + "SURVEY.KMZ");
  EXPECT_TRUE(loader.LoadFromFile(env.ProgramFolder() + "SURVEY.KMZ"));
}

// A large file of another kind chosen as KML or KMZ (a point list, a
// picture) is refused by its first bytes, before the rest of it is read.
TEST_F(KMLLoader, ALargeFileOfAnotherKindIsRefusedByItsFirstBytes) {
  const struct {
    const char* name;
    std::string head, error;
  } cases[] = {
      {"points.kml", "Easting,Northing,Depth\n500000,4500000,3.5\n",
       "Failed to read KML file {path}: it is no KML file: it does not begin with an XML tag"},
      {"picture.kmz", "\x89PNG\r\n", "The KMZ file is not a zip archive or is damaged: {path}"},
  };
  for (const auto& c : cases) {
    const std::string path = Write(c.name, c.head);
    // Extends the file to 200 MB without writing data, so the head is followed by zeros.
    ASSERT_EQ(::truncate(path.c_str(), off_t{200} << 20), 0);  // sparse
    // The test expects Given() of the injected reader to stay at or below 4096, so only the file's
    // first bytes may be read.
    failingread::Injected counting;
    EXPECT_FALSE(loader.LoadFromFile(path)) << c.name;
    std::string error = c.error;
    // 6 is the length of "{path}", which is replaced by the actual file path.
    error.replace(error.find("{path}"), 6, path);
    EXPECT_EQ(loader.LastError, error);
    EXPECT_LE(counting.Given(), 4096u) << c.name;
  }
}

}  // namespace
