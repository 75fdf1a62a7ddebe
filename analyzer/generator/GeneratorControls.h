#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace seiran {

class AnalyzerState;
struct PageState;

// What the shared controls of the generator pages show for one page, loaded from its PageState
// by the page setup. The window only copies these into its widgets.
struct GeneratorPageControls {
    bool cellPage = false;   // edited cell by cell: the edit buttons and the cell view
    bool largePage = false;  // shown in the analyzer-style view
    bool rangePage = false;  // the range fields replace the cell count list
    QStringList intervals;   // cmbGenInterval
    int intervalIndex = 0;
    QString timeLabel;       // lblHasseiJikan: "発生時間", "最大時間" on range pages
    QString generationTime;  // edtGenTime
    QStringList dataCounts;  // cmbGenDataCnt
    QString dataCountText;
    QString timesText;       // cmbGenTimes
    QStringList zoomItems;   // cmbGenZoom
    int zoomIndex = 0;
    QString selectTime;      // edtGenSelectTime
    QString startText;       // edtGenStartTime (range pages)
    QString endText;         // edtGenEndTime
    QString startUnitLabel;  // lblStartTimeUnit, "nS ～"
    QString endUnitLabel;    // lblEndTimeUnit, "nS"
};

inline const QStringList kGenTimesChoices{QStringLiteral("1回"), QStringLiteral("連続")};

// The page setup of a generator page (4 to 7), everything but moving the widgets and the drawing:
// the enabling of the run controls from the page's run state, the selected length back to zero,
// the generation time, and what the controls show.
GeneratorPageControls SetUpGeneratorPage(AnalyzerState& state, int page);
// RUN, STOP and the three lists enabled or not from the page's run state and the interface.
void LoadGeneratorRunStates(AnalyzerState& state, int page);

// The cell counts offered: dataCount/8, /4, /2 and dataCount on cell pages, dataCount alone on
// large pages.
QStringList GeneratorDataCountList(int page, const PageState& p);
// The zoom list: "×1/2", "×1" on cell pages, "×8" … "×1/8", "全データ" on large pages.
QStringList GeneratorZoomList(int page, const PageState& p);
// The zoomFactor of an item of that list; 0 for an index outside it.
double GeneratorZoomFactor(int page, const PageState& p, int index);
// The item of that list the page's zoomFactor is; −1 when it is none of them.
int GeneratorZoomIndex(int page, const PageState& p);
// Whether a generator page of `dataCount` cells offers `cells` in its data-count list, and
// `factor` in its zoom list: a file's value the lists cannot show is refused on reading.
bool GeneratorDataCountOffered(int page, int dataCount, int cells);
bool GeneratorZoomOffered(int page, int dataCount, double factor);

// The unit labels of the range fields by the unit of the generation time: ("nS ～", "nS"), ...
std::pair<QString, QString> RangeUnitLabels(const QString& generationTime);
// A time of the range fields: value (in the unit of intervalText) written in the unit of the
// labels, number only: "1.5" for 1500 nS shown in μS.
QString RangeFieldText(const QString& intervalText, double value, const QString& generationTime);

// ---- handlers of the settings controls
// cmbGenDataCnt: the number of cells played; the instrument is told and the time follows.
void cmbGenDataCntChange(AnalyzerState& state, int page, const QString& text);
// cmbGenTimes: "1回" or "連続".
void cmbGenTimesChange(AnalyzerState& state, int page, const QString& text);
// cmbGenInterval: the interval by list index. The first entry is refused on large pages (the
// second is taken instead, with a message). Range pages express their range in the new unit.
void cmbGenIntervalChange(AnalyzerState& state, int page, int index);
// cmbGenZoom by list index.
void cmbGenZoomChange(AnalyzerState& state, int page, int index);

inline constexpr const char* kFirstIntervalRefused = "現在、発生間隔10nSは未対応です。";

} // namespace seiran
