// The main window's file commands: Save (into the day folder), New, Open and
// Save As of drawings, Import of KML/KMZ, XYZ and DXF files onto layers of
// their own, Export as DXF, and the status-bar panel of the last file's
// folder.
#include <cerrno>
#include <cstring>

#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "app/formats.h"
#include "app/helpers.h"
#include "app/settingsfile.h"
#include "canvas/QuarixCanvas.h"
#include "drawingfiles/QuarixKMZLoader.h"
#include "drawingfiles/dxfimport.h"
#include "drawingfiles/dxfwriter.h"
#include "drawingfiles/importrecord.h"
#include "drawingfiles/importstage.h"
#include "drawingfiles/kmlimport.h"
#include "drawingfiles/xyzimport.h"
#include "planning/USoundVelocity.h"
#include "platform/errortext.h"
#include "platform/clock.h"
#include "platform/memoryroom.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/shell.h"
#include "runtime/fixedlayers.h"
#include "runtime/gridconversion.h"
#include "runtime/drawingsave.h"
#include "runtime/layoutfile.h"
#include "runtime/longtask.h"
#include "runtime/statuspanels.h"
#include "runtime/unavigation.h"
#include "runtime/unavigation_shared.h"
#include "runtime/windowlogic.h"
#include "settings/UGPS.h"

using namespace navshared;

namespace {

const char* const kLayoutFilter = "Quarix Helm [*.qvt] (*.qvt);;All Files [*.*] (*)";
const char* const kExportFilter = "AutoCAD R12 DXF [*.dxf] (*.dxf);;All Files [*.*] (*)";

// Why a drawing could not be written, from the errno its save left.
std::string DrawingWriteFailure(int err) {
  if (err == EFBIG) return "it is larger than this machine could read back";
  if (err == EINVAL || err == EISDIR) return "the name is taken by something that is not a regular file";
  return err ? platform::ErrorText(err) : "the drawing could not be written";
}

}  // namespace

bool TFNav::SaveEndsBeforeReturn = false;

TDrawingSaves& TFNav::DrawingSaves() {
  if (!saves_) saves_ = std::make_unique<TDrawingSaves>(this);
  return *saves_;
}

// The drawing is written while the window goes on (the survey included); a
// Save pressed meanwhile saves again once that save has ended.
void TFNav::Save1Click(QObject* Sender) {
  if (DrawingSaves().Running()) saveAgain_ = true;
  else StartSave();
  if (fSVP && fSVP->cUseSVP->isChecked()) {
    MakeStartDayFolder(DaySVPFolder);
    fSVP->SaveDatedCopies();
  }
  if (SaveEndsBeforeReturn) FinishSaves();
}

void TFNav::StartSave() {
  saveAgain_ = false;
  if (fcad) {
    if (GridLayer >= 0) fcad->CadClearShapes(GridLayer);
    if (VesselLayer >= 0) fcad->CadClearShapes(VesselLayer);
  }
  // The dated name; a file of that name that this run did not save (one of
  // an earlier start, or one that could not be read) is never replaced: the
  // save takes the name with seconds, then with a number added.
  // The day folder may have been removed during the survey: the save makes
  // its folder again, as the records and logs make theirs.
  MakeStartDayFolder(DayLayoutFolder);
  const QDateTime now = platform::Now();
  const std::string stem = DayLayoutFolder + DateText() + " ";
  const std::string seconds = stem + now.toString("hhmmss").toStdString();
  std::vector<TLayoutName> names;
  for (int attempt = 0; attempt < 100; ++attempt) {
    TLayoutName name;
    name.file = attempt == 0   ? stem + TimeText() + ".qvt"
                : attempt == 1 ? seconds + ".qvt"
                               : seconds + " (" + std::to_string(attempt) + ").qvt";
    name.ours = std::find(savedDrawings_.begin(), savedDrawings_.end(), name.file) != savedDrawings_.end();
    names.push_back(name);
  }
  if (!fcad) {
    SaveEnded({false, names.front().file, 0});
    return;
  }
  DrawingSaves().Start(*fcad, std::move(names), now, [this](const TDrawingSaveEnd& end) { SaveEnded(end); });
}

void TFNav::SaveEnded(const TDrawingSaveEnd& end) {
  if (end.saved) {
    if (std::find(savedDrawings_.begin(), savedDrawings_.end(), end.fileName) == savedDrawings_.end())
      savedDrawings_.push_back(end.fileName);
    LogEvent("Auto-saved: " + end.fileName);
    IniFile().WriteString("FILE", kLastFileKey, end.fileName);
    setWindowTitle(Q(std::string(kCaption) + " - " + end.fileName));
  } else {
    // The last good drawing stays the one reopened at the next start; the
    // caller goes on with what follows.
    const std::string why = DrawingWriteFailure(end.error);
    LogEvent("Save failed: " + end.fileName + " (" + why + ")");
    prompts::ShowMessage(Q("The drawing could not be saved to " + end.fileName + ": " + why));
  }
  StartSaveAgain();
}

void TFNav::StartSaveAgain() {
  if (!saveAgain_ || DrawingSaves().Running()) return;
  // Not while an import or a load lets the window go on: the map may hold
  // it half drawn.
  if (TLongTask::Live() > 0) {
    QTimer::singleShot(200, this, [this] { StartSaveAgain(); });
    return;
  }
  StartSave();
}

void TFNav::FinishSaves() {
  if (savesAs_) savesAs_->Finish(true);
  if (!saves_) return;
  for (;;) {
    saves_->Finish(true);
    if (!saveAgain_) break;
    StartSave();
  }
}

void TFNav::New1Click(QObject* Sender) {
  if (prompts::AskYesNo("Entire layout will be cleared! Continue?", prompts::Kind::Warning) != prompts::Answer::Yes)
    return;
  if (fcad) {
    fcad->CadClearShapes(-1);
    fcad->ClearDepthLabels();
    fcad->ClearEventLabels();
  }
  LogEvent("New layout - cleared all shapes");
  OpenFixedLayers(fcad);
  if (fcad) fcad->SetLayerAction(UserShapeLayer, 15);
}

void TFNav::Open1Click(QObject* Sender) {
  const QString path = prompts::OpenFileName(this, "Dialog Open", kLayoutFilter);
  if (path.isEmpty()) return;
  const std::string file = path.toStdString();
  // A file that adds nothing (no shape, layer or view) is not a drawing: a
  // foreign file without the magic is read as plain text and holds no
  // records.
  const std::size_t shapes = fcad ? fcad->Shapes.size() : 0, layers = fcad ? fcad->Layers.size() : 0;
  const std::vector<double> world =
      fcad ? std::vector<double>{fcad->WorldLeft, fcad->WorldRight, fcad->WorldBottom, fcad->WorldTop}
           : std::vector<double>{};
  errno = 0;
  const bool read = LoadLayoutFile(fcad, file, 2) == 1;
  const int err = errno;
  const bool added = fcad && (fcad->Shapes.size() != shapes || fcad->Layers.size() != layers ||
                              world != std::vector<double>{fcad->WorldLeft, fcad->WorldRight, fcad->WorldBottom,
                                                          fcad->WorldTop});
  if (!read || !added) {
    const std::string why = read ? "it holds no shapes, layers or view to add" : DrawingReadFailure(err);
    LogEvent("Open failed: " + file + " could not be read (" + why + ")");
    if (err != EINTR) prompts::ShowMessage(Q("The file " + file + " could not be read as a drawing: " + why + "."));
    return;
  }
  ShowLastFileFolder(file);
  LogEvent("Opened file: " + file);
  if (fcad) fcad->KeepProportions();  // the file's view, at one scale across and up
  if (fcad) {
    VesselLayer = fcad->LayerFindByName("~~Quarix Vessel");
    if (VesselLayer >= 0) fcad->CadClearShapes(VesselLayer);
    GridLayer = fcad->LayerFindByName("Quarix Grid");
    if (GridLayer >= 0) fcad->CadClearShapes(GridLayer);
    fcad->SetLayerAction(UserShapeLayer, 15);
  }
  OpenFixedLayers(fcad);
}

// Written beside the window as Save is; a Save As chosen while one runs
// waits for it.
void TFNav::SaveAs1Click(QObject* Sender) {
  const QString path = prompts::SaveFileName(this, "Dialog Save", kLayoutFilter);
  if (path.isEmpty()) return;
  const std::string file = path.toStdString();
  if (!fcad) return;
  if (!savesAs_) savesAs_ = std::make_unique<TDrawingSaves>(this);
  savesAs_->Finish(true);
  if (GridLayer >= 0) fcad->CadClearShapes(GridLayer);
  if (VesselLayer >= 0) fcad->CadClearShapes(VesselLayer);
  savesAs_->Start(*fcad, {{file, true}}, platform::Now(), [this, file](const TDrawingSaveEnd& end) {
    if (!end.saved) {
      const std::string why = DrawingWriteFailure(end.error);
      LogEvent("Save As failed: " + file + " (" + why + ")");
      prompts::ShowMessage(Q("The drawing could not be saved to " + file + ": " + why));
      return;
    }
    setWindowTitle(Q(std::string(kCaption) + "  <" + file + ">"));
    LogEvent("Saved As: " + file);
  });
  if (SaveEndsBeforeReturn) savesAs_->Finish(true);
}

// ---------------------------------------------------------------------------
// Import

namespace {

const char* const kImportFilter =
    "KML/KMZ Files [*.kml;*.kmz] (*.kml *.kmz);;XYZ Files [*.xyz;*.txt;*.csv] (*.xyz *.txt *.csv);;"
    "AutoCAD 2018 DXF [*.dxf] (*.dxf);;All Files [*.*] (*)";

// Last-modification time of every XYZ file imported in this run, by path;
// made at the first XYZ import, kept until the program ends.
std::unique_ptr<std::map<std::string, int64_t>> ImportFileAges;

bool LayerHasShapes(const TQuarixCanvas& map, int layer) {
  for (const TQShape* s : map.Shapes)
    if (s->Layer == layer) return true;
  return false;
}

// The file's modification time; none when it cannot be read.
std::optional<int64_t> FileAge(const std::string& path) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return static_cast<int64_t>(t.time_since_epoch().count());
}

}  // namespace

// The layers imports made, remembered in the settings file: the layer each
// imported file was drawn on, and the "_dxf_" layer each DXF file filled.
struct TFNav::ImportRecords {
  TImportRecord Files{"IMPORTED LAYERS"};
  TImportRecord Dxf{"IMPORTED DXF LAYERS"};
  // Loaded while the settings file could not be read: the empty records only
  // stand in for the stored ones, and are read again once the file can be.
  bool unread = false;
  void Save() const {
    IniFile ini;
    Files.Save(ini);
    Dxf.Save(ini);
  }
};

TFNav::ImportRecords& TFNav::ImportState() {
  if (!Imports || Imports->unread) {
    auto records = std::make_shared<ImportRecords>();
    const IniFile ini;
    records->Files.Load(ini);
    records->Dxf.Load(ini);
    records->unread = !ini.LoadFailure().empty();
    // Saved over the stored records, records that stood in for them would
    // drop every import made before this run.
    if (!Imports || !records->unread) Imports = records;
  }
  return *Imports;
}

// Every branch reads the whole file before the map changes: the shapes are
// drawn on a hidden work layer, and the file's layer is emptied and takes
// them only when the read succeeded. A failed or cancelled import leaves
// the map as it was.
void TFNav::Import1Click(QObject* Sender) {
  const QString chosen = prompts::OpenFileName(this, "Dialog Open", kImportFilter);
  if (!chosen.isEmpty() && fcad) {
    const std::string path = chosen.toStdString();
    ImportRecords& records = ImportState();
    const std::map<std::string, std::string> owned = records.Files.OwnedLayers(*fcad);
    // An unchanged XYZ file whose points are still on the map is skipped.
    std::optional<int64_t> age;
    if (ImportKindOf(path) == 1) {
      age = FileAge(path);
      if (!ImportFileAges) ImportFileAges = std::make_unique<std::map<std::string, int64_t>>();
      const auto known = ImportFileAges->find(path);
      // The layer holds this file's points, not those of a file of the same
      // name from another folder.
      const auto own = records.Files.RememberedPath(path) == path ? owned.find(TImportRecord::ImportFileKey(path))
                                                                  : owned.end();
      const int ownLayer = own == owned.end() ? -1 : fcad->LayerFindByName(own->second);
      if (age && known != ImportFileAges->end() && known->second == *age && ownLayer >= 0 &&
          LayerHasShapes(*fcad, ownLayer)) {
        prompts::ShowMessage("File unchanged since last import. Skipping.");
        return;
      }
    }
    // The import's own layer: never one of the program's or one that another
    // file's import or the user filled.
    const std::string layerName = ChooseImportLayerName(*fcad, path, owned);
    // A file of this name imported before from another folder, whose layer
    // this import replaces: the message says which file replaced which.
    auto replaced = [&path](const TImportRecord& record, const std::map<std::string, std::string>& layers,
                            const std::string& layer) -> std::string {
      const std::string before = record.RememberedPath(path);
      const auto own = layers.find(TImportRecord::ImportFileKey(path));
      return before != path && own != layers.end() && own->second == layer ? before : std::string();
    };
    std::string replacedFile = replaced(records.Files, owned, layerName), replacedLayer = layerName;
    TLongTask task(this, Q("Importing " + path));
    const TImportProgress progress = [&task](uint64_t done, uint64_t total) { return task.Step(done, total); };
    bool imported = false;

    // Every reader refuses a file whose content does not fit in the memory
    // the program may take; should an allocation fail all the same, the
    // work layer goes with what it holds, the map stays as it was and the
    // program goes on.
    try {
      switch (ImportKindOf(path)) {
        case 0: {
          if (!FGPS || !FGPS->edSMA || !FGPS->edCM || FGPS->edSMA->text().isEmpty() ||
              FGPS->edCM->text().isEmpty()) {
            prompts::ShowMessage(
                "Please configure datum parameters in GPS Settings before importing KML/KMZ files.");
            return;
          }
          {
            // Placemarks go onto the transverse Mercator grid: parameters that
            // give no position there would import nothing but an empty layer.
            devicesettings::GeodeticTexts tm = GeodesyInSettings();
            tm.useLCC = false;
            const std::string unusable = gridconv::ParametersFrom(tm).unusable;
            if (!unusable.empty()) {
              prompts::ShowMessage(Q("The KML/KMZ file " + path +
                                     " was not imported: no grid position can be computed (" + unusable + ")."));
              break;
            }
          }
          TImportMemory memory;
          TQuarixKMZLoader loader;
          loader.OnProgress = progress;
          loader.Memory = &memory;
          if (!loader.LoadFromFile(path)) {
            if (!task.Cancelled()) prompts::ShowMessage(Q("Failed to load KML/KMZ file: " + loader.LastError));
            break;
          }
          // The points are converted once, after the load, with the settings
          // read once for all of them.
          loader.OnConvertCoordinate = TKMLGridConverter(KMLGridSettingsOfWindow());
          loader.ConvertCoordinates();
          TImportStage stage(*fcad, layerName);
          try {
            DrawKMLPlacemarks(*fcad, loader, stage.Layer(), &memory);
          } catch (const TImportNoRoom&) {
            stage.Abort();
            prompts::ShowMessage(Q("The KML/KMZ file " + path + " was not imported: " + memory.Why() + "."));
            break;
          }
          fcad->SetLayerAction(stage.Commit(), 15);
          LogEvent("Imported KML/KMZ: " + path + " to layer: " + layerName);
          if (const std::string leftOut = KMLLeftOut(loader); !leftOut.empty()) {
            const std::string text = "KML/KMZ import: left out " + leftOut + ".";
            LogEvent(text + " (" + path + ")");
            prompts::ShowMessage(Q(text));
          }
          ShowLastFileFolder(path);
          fcad->WorldExtents();
          imported = true;
          break;
        }
        case 1: {
          TImportStage stage(*fcad, layerName);
          std::string why;
          const long count = ImportXYZPoints(*fcad, path, stage.Layer(), progress, &why);
          if (count <= 0) {
            // A file that gave no point leaves the layer as it was.
            stage.Abort();
            if (count == 0)
              prompts::ShowMessage(Q("No point was imported from the XYZ file " + path +
                                     ": none of its lines holds X, Y and Z."));
            else if (count == kXYZNoRoom)
              prompts::ShowMessage(Q("The XYZ file " + path + " was not imported: " + why + "."));
            else if (count != kXYZCancelled)
              prompts::ShowMessage(Q("Failed to open XYZ file: " + path + " (" + why + ")"));
            break;
          }
          fcad->SetLayerAction(stage.Commit(), 15);
          // A file whose age could not be read is never taken as unchanged.
          if (age) (*ImportFileAges)[path] = *age;
          else ImportFileAges->erase(path);
          LogEvent("Imported XYZ: " + path + " (" + std::to_string(count) + " points) to layer: " +
                   layerName);
          ShowLastFileFolder(path);
          fcad->WorldExtents();
          imported = true;
          break;
        }
        default: {
          const std::map<std::string, std::string> ownedDxf = records.Dxf.OwnedLayers(*fcad);
          const std::string dxfLayer = ChooseDxfImportLayerName(*fcad, path, ownedDxf);
          replacedFile = replaced(records.Dxf, ownedDxf, dxfLayer), replacedLayer = dxfLayer;
          if (!DXFLoadReplace(*fcad, path, {}, dxfLayer, progress)) break;
          // The file's own layer stays empty beside the "_dxf_" layer; the
          // DXF layer stays the current one.
          const int current = fcad->CurrentLayer;
          int layer = fcad->LayerFindByName(layerName);
          if (layer < 0) layer = fcad->LayerOpen(layerName);
          else fcad->CadClearShapes(layer);
          fcad->SetLayerAction(layer, 15);
          fcad->CurrentLayer = current;
          records.Dxf.Remember(path, MarkImportLayer(*fcad, dxfLayer));
          ShowLastFileFolder(path);
          LogEvent("Imported DXF: " + path);
          imported = true;
          break;
        }
      }
    } catch (const std::bad_alloc&) {
      imported = false;
      const std::string text =
          "The file " + path + " was not imported: " + platform::NoRoomText(platform::FreeMemory()) + ".";
      LogEvent("Import failed: " + text);
      prompts::ShowMessage(Q(text));
    }
    if (imported) {
      records.Files.Remember(path, MarkImportLayer(*fcad, layerName));
      records.Save();
      if (!replacedFile.empty()) {
        const std::string text = path + " replaced " + replacedFile + " on the layer " + replacedLayer + ".";
        LogEvent("Import: " + text);
        prompts::ShowMessage(Q(text));
      }
    }
  }
  OpenFixedLayers(fcad);
}

TKMLGridSettings TFNav::KMLGridSettingsOfWindow() const {
  auto text = [](QLineEdit* e) { return e ? e->text().toStdString() : std::string(); };
  TKMLGridSettings s;
  if (!FGPS) return s;
  s.SemiMajorAxis = text(FGPS->edSMA);
  s.Flattening = text(FGPS->edIF);
  s.Scale = text(FGPS->edPPM);
  s.RX = text(FGPS->edRX);
  s.RY = text(FGPS->edRY);
  s.RZ = text(FGPS->edRZ);
  s.SX = text(FGPS->edSX);
  s.SY = text(FGPS->edSY);
  s.SZ = text(FGPS->edSZ);
  s.CentralMeridian = text(FGPS->edCM);
  s.ReferenceLatitude = text(FGPS->edRL);
  s.ScaleFactor = text(FGPS->edSF);
  s.FalseEasting = text(FGPS->edFE);
  s.FalseNorthing = text(FGPS->edFN);
  return s;
}

bool TFNav::ConvertKMLCoordinate(double& X, double& Y, double Latitude, double Longitude) {
  return FGPS && ConvertKMLPosition(KMLGridSettingsOfWindow(), X, Y, Latitude, Longitude);
}

// Export: the whole drawing, grid and vessel included, as an R12 DXF file.
void TFNav::Export1Click(QObject* Sender) {
  const QString path = prompts::SaveFileName(this, "Dialog Save", kExportFilter);
  if (path.isEmpty() || !fcad) return;
  errno = 0;
  TDxfExportReport report;
  if (DXFSave(*fcad, path.toStdString(), &report) != 1) {
    const std::string why = errno ? platform::ErrorText(errno) : "the file could not be written";
    LogEvent("Export failed: " + path.toStdString() + " (" + why + ")");
    prompts::ShowMessage(Q("The drawing could not be exported to " + path.toStdString() + ": " + why));
    return;
  }
  // What the map shows but the file does not hold is told, as the import
  // tells what it left out.
  if (!report.Empty()) {
    const std::string text = "DXF export: " + report.Text() + ".";
    LogEvent(text + " (" + path.toStdString() + ")");
    prompts::ShowMessage(Q(text));
  }
}

void TFNav::ShowLastFileFolder(const std::string& Path) {
  LastFileName = Path;
  if (!sStatusBar || sStatusBar->PanelCount() <= 3) return;
  const QString folder = Q(LastFileFolderText(Path));
  sStatusBar->SetPanelText(3, folder);
  sStatusBar->SetPanelWidth(3, sStatusBar->TextWidth(folder) + 20);
}

void TFNav::StatusBarFolderClick(QObject* Sender) {
  if (!sStatusBar) return;
  const int x = sStatusBar->mapFromGlobal(QCursor::pos()).x();
  int left = 0;
  for (int i = 0; i < 3 && i < sStatusBar->PanelCount(); ++i) left += sStatusBar->PanelWidth(i);
  const int right = left + (sStatusBar->PanelCount() >= 4 ? sStatusBar->PanelWidth(3) : 0);
  if (x < left || x > right || LastFileName.empty()) return;
  platform::ShellOpen(LastFileFolderText(LastFileName));
}
