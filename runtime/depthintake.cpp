#include "runtime/depthintake.h"

#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

#include "app/formats.h"
#include "app/helpers.h"
#include "devices/nmea.h"
#include "platform/clock.h"
#include "platform/filewriter.h"

namespace survey {

const std::vector<SounderRule>& SounderRules() {
  static const std::vector<SounderRule> rules = {
      {"Quarix SMT", nullptr, "SMT", nullptr, 2, DepthValues::HighBattery},
      {"NMEA DPT", "DPT", nullptr, nullptr, 1, DepthValues::High},
      {"NMEA DBT", "DBT", nullptr, nullptr, 1, DepthValues::High},
      {"Quarix XDR HI", "XDR", "XDHI", nullptr, 1, DepthValues::High},
      {"Quarix XDR LO", "XDR", "XDHI", "XDLO", 1, DepthValues::Low},
      {"Quarix XDR H/L", "XDR", "XDHI", "XDLO", 2, DepthValues::HighLow},
      {"ODC HI", nullptr, ",B,", nullptr, 1, DepthValues::High},
      {"OTHER", nullptr, nullptr, nullptr, 1, DepthValues::High},
  };
  return rules;
}

const SounderRule* FindSounderRule(const std::string& messageType) {
  for (const SounderRule& r : SounderRules())
    if (messageType == r.type) return &r;
  return nullptr;
}

DepthScan ScanDepthLine(const SounderRule& rule, const scanformat::Format& format,
                        const std::string& line) {
  DepthScan s;
  // A depth sentence cut short but ended normally ("$SDDBT,40.4,f,1" of
  // 12.3 m, "$SDDPT,1") is no sounding: the sentence types are read only when
  // whole.
  s.tagsFound = (!rule.sentence || nmea::IsWholeSentence(line, rule.sentence)) &&
                (!rule.tag1 || line.find(rule.tag1) != std::string::npos) &&
                (!rule.tag2 || line.find(rule.tag2) != std::string::npos);
  if (!s.tagsFound) return s;
  std::string problem;
  if (!scanformat::CheckUserFormat(format, rule.required, problem)) return s;
  // Every value the type reads must have its field; an empty one has no value.
  std::vector<std::optional<double>> v;
  if (format.ScanFields(line, v) != rule.required) return s;
  const auto take = [](const std::optional<double>& value, bool& has, double& raw) {
    has = value.has_value();
    if (has) raw = *value;
  };
  bool battery = false;
  switch (rule.values) {
    case DepthValues::High: take(v[0], s.high, s.rawHi); break;
    case DepthValues::HighBattery:
      take(v[0], s.high, s.rawHi);
      take(v[1], battery, s.battery);
      s.hasBattery = battery;
      break;
    case DepthValues::Low: take(v[0], s.low, s.rawLo); break;
    case DepthValues::HighLow:
      take(v[0], s.high, s.rawHi);
      take(v[1], s.low, s.rawLo);
      break;
  }
  s.taken = s.high || s.low;
  return s;
}

ColumnSV SoundVelocityFromColumn(const std::vector<std::string>& column, double raw, double singleSV) {
  ColumnSV r;
  r.soundVelocity = singleSV;
  if (raw < 0) {
    r.depthOk = false;
    r.problem = "A negative raw depth takes no depth while the sound velocity profile is used.";
    return r;
  }
  // The profile in use asks for no single sound velocity: without one
  // (none above 0) a line the column cannot serve takes no depth.
  const bool single = singleSV > 0;
  if (column.empty()) {
    r.depthOk = single;
    r.problem = single ? "The SV column is empty; the single sound velocity is used."
                       : "The SV column is empty and no single sound velocity is set; no depth is taken.";
    return r;
  }
  const double index = std::trunc(raw + 0.5);
  std::size_t i = column.size() - 1;
  if (index < static_cast<double>(column.size())) {
    i = static_cast<std::size_t>(index);
  } else {
    r.problem = "The SV column ends at line " + std::to_string(column.size() - 1) +
                "; deeper soundings use its last line.";
  }
  double sv = 0;
  if (TryStrToFloat(column[i], sv)) {
    r.soundVelocity = sv;
  } else {
    r.depthOk = single;
    r.problem = "Line " + std::to_string(i) + " of the SV column is not a number" +
                (single ? "; the single sound velocity is used." : " and no single sound velocity is set; no depth is taken.");
  }
  return r;
}

const scanformat::Format& DepthIntake::FormatFor(const std::string& text) {
  if (!format_ || text != formatText_) {
    format_ = std::make_unique<scanformat::Format>(text);
    formatText_ = text;
  }
  return *format_;
}

namespace {

std::string Shown(const std::string& text) { return text.size() > 60 ? text.substr(0, 60) + "..." : text; }

}  // namespace

void DepthIntake::Restart() {
  depthYield_.Restart();
  highYield_.Restart();
  lowYield_.Restart();
}

DepthLineResult DepthIntake::TakeLine(const DepthLineInput& in) {
  DepthLineResult r;
  const uint32_t now = platform::TickCount();
  std::string report;
  r.depthAlarmValue = alarm_.Read(in.depthAlarmText, &report);
  if (!report.empty()) r.reports.push_back(report);
  r.draft = (sharedDraft_ ? *sharedDraft_ : draft_).Read(in.draftText, &report);
  if (!report.empty()) r.reports.push_back(report);

  // Lines that arrive but give no depth by the type and format chosen are told.
  const auto tellYield = [&](bool gave) {
    switch (depthYield_.Line(in.line, gave, now)) {
      case LineYield::Tell::GivesNothing:
        r.reports.push_back("The echo sounder's lines arrive but give no depth by the type " + in.messageType +
                            " and the format \"" + Shown(in.scanFormat) + "\": " + depthYield_.FirstLine());
        break;
      case LineYield::Tell::GivesAgain: r.reports.push_back("The echo sounder's lines give depths again."); break;
      case LineYield::Tell::None: break;
    }
  };

  const SounderRule* rule = FindSounderRule(in.messageType);
  if (!rule) {
    tellYield(false);
    return r;
  }
  r.knownType = true;

  const scanformat::Format& format = FormatFor(in.scanFormat);
  std::string problem;
  const bool usable = scanformat::CheckUserFormat(format, rule->required, problem);
  if (!usable) {
    const std::string text = "The echo-sounder format \"" + Shown(in.scanFormat) + "\" cannot be used for " +
                             rule->type + ": " + problem + ". No depth is taken.";
    if (reporter_.First(text)) r.reports.push_back(text);
  }

  const DepthScan scan = ScanDepthLine(*rule, format, in.line);
  // A dual-frequency line that gives one depth is a sounding of that one; the
  // frequency without a depth is told.
  if (rule->values == DepthValues::HighLow && scan.taken) {
    for (auto [watch, gave, name] :
         {std::tuple{&highYield_, scan.high, "high"}, std::tuple{&lowYield_, scan.low, "low"}}) {
      const std::string frequency = std::string("The echo sounder's ") + name + " frequency";
      switch (watch->Line(in.line, gave, now)) {
        case LineYield::Tell::GivesNothing:
          r.reports.push_back(frequency + " gives no depth; its soundings are recorded with the " +
                              (scan.high ? "high" : "low") + " frequency alone: " + watch->FirstLine());
          break;
        case LineYield::Tell::GivesAgain: r.reports.push_back(frequency + " gives depths again."); break;
        case LineYield::Tell::None: break;
      }
    }
  }
  // The depth the sounding stands for: the high one when the line gave it,
  // else the low one (the only one of a low-frequency type).
  const bool highDepth = scan.high;
  // The low-frequency columns hold a low depth that was measured: a
  // single-frequency type leaves them empty, as does a dual-frequency line
  // that gave no low depth.
  const bool lowColumns =
      (rule->values == DepthValues::Low || rule->values == DepthValues::HighLow) && scan.low;
  r.taken = scan.taken;
  if (scan.taken) {
    r.rawHi = scan.rawHi;
    r.rawLo = scan.rawLo;
    if (in.useSVP) {
      const ColumnSV lo = SoundVelocityFromColumn(in.svColumn, scan.rawLo, in.svValue);
      const ColumnSV hi = SoundVelocityFromColumn(in.svColumn, scan.rawHi, in.svValue);
      // A raw depth of 0 (the unused one of a single-depth type) needs no sound velocity.
      for (const auto& [c, raw] : {std::pair{&lo, scan.rawLo}, std::pair{&hi, scan.rawHi}})
        if (raw != 0 && !c->problem.empty() && reporter_.First(c->problem)) r.reports.push_back(c->problem);
      if (lo.depthOk && hi.depthOk) {
        r.trueLo = CorrectedDepth(scan.rawLo, lo.soundVelocity, r.draft);
        r.trueHi = CorrectedDepth(scan.rawHi, hi.soundVelocity, r.draft);
        r.svUsed = (highDepth ? hi : lo).soundVelocity;
      } else {
        r.taken = false;
        r.rawHi = r.rawLo = 0;
      }
    } else {
      r.trueHi = CorrectedDepth(scan.rawHi, in.svValue, r.draft);
      r.trueLo = CorrectedDepth(scan.rawLo, in.svValue, r.draft);
      r.svUsed = in.svValue;
    }
  }
  // A format that cannot be used has been told with its reason.
  if (usable) tellYield(r.taken);
  if (r.taken) {
    if (highDepth)
      r.labelHi = FormatFixed(r.trueHi, 2);
    else
      r.trueHi = 0;  // a sounding without the high depth gives none, not the draft alone
    if (lowColumns)
      r.labelLo = FormatFixed(r.trueLo, 2);
    else
      r.trueLo = 0;
    r.depth = highDepth ? r.trueHi : r.trueLo;
    r.alarm = r.depth <= r.depthAlarmValue;
    if (scan.hasBattery) {
      r.battery = true;
      r.batteryText = FormatFixed(scan.battery, 2);
    }
  } else {
    r.trueHi = r.trueLo = 0;
  }

  SoundingRecord rec;
  const bool record = r.taken && (highDepth ? r.rawHi : r.rawLo) != 0;
  if (record) {
    rec.highDepth = highDepth;
    rec.lowDepth = lowColumns;
    rec.dateTime = FormatDateTime(in.arrivedAt.isValid() ? in.arrivedAt : platform::Now());
    rec.position = in.position;
    rec.hasGrid = in.hasGrid;
    rec.easting = in.gridEasting;
    rec.northing = in.gridNorthing;
    rec.trueDepthHi = r.trueHi;
    rec.trueDepthLo = r.trueLo;
    rec.rawDepthHi = r.rawHi;
    rec.rawDepthLo = r.rawLo;
    rec.messageType = in.messageType;
    rec.soundVelocity = r.svUsed;
    rec.draft = r.draft;
    rec.fixQuality = in.fixQuality;
    rec.rtkAntennaHeight = in.rtkAntennaHeight;
    rec.manualTide = in.tideHt;
    rec.rtkTide = in.rtkTide;
  }
  const std::string coordinates = coordinatesFile.empty() ? CoordinatesFileName : coordinatesFile;
  const std::string xyz = xyzFile.empty() ? SimpleXYZFileName() : xyzFile;
  if (!filewriter::Started()) {
    // Written at once: what the writing tells comes back with the line.
    std::vector<std::string> told;
    bool written = false;
    filewriter::Write([&] {
      writer_->Write(record ? &rec : nullptr, coordinates, xyz,
                     [&told](const std::string& s) { told.push_back(s); }, [&written](bool ok) { written = ok; });
    });
    r.recorded = record && written;
    for (const std::string& s : told) r.reports.push_back(s);
    return r;
  }
  // The writer thread writes the lines in the order of the soundings; a
  // failure and its end are told as they would be here, only later.
  filewriter::Write([writer = writer_, rec = record ? std::optional<SoundingRecord>(rec) : std::nullopt, coordinates,
                     xyz, late = LateReports] {
    writer->Write(rec ? &*rec : nullptr, coordinates, xyz, [late](const std::string& s) {
      if (late) filewriter::Tell([late, s] { late(s); });
    });
  });
  r.recorded = record;
  return r;
}

}  // namespace survey
