#pragma once
// The service-type copy dialog (TLACopyForm, "Leistungsart kopieren ..."): which parts of a
// service type are copied (CB1..CB4, the last three depending on the first two), the target
// client (CBX1), the new short name (E1) and name (E2). "Kopieren" (BitBtn1) checks the input,
// hands the copy to the copy action and closes; the two input checks keep the dialog open for
// correction. The conversion copies without ever showing this dialog.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "billing/service_type_copy.h"
#include "core/feedback.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kelmora::gui {

struct SourceServiceType {
    std::int64_t number = -1;  // INTNR
    std::string kbz, name;
    bool kalpos = false;
};

class LACopyForm final : public QDialog {
    Q_OBJECT
  public:
    using CopyAction = std::function<void(const billing::CopyRequest&)>;

    LACopyForm(SourceServiceType source, std::string currentClient, Feedback& feedback,
               CopyAction copy = {}, QWidget* parent = nullptr);

    // "(#12) ANW - Anwesend"
    static QString sourceCaption(const SourceServiceType& source);
    // The copy as the controls describe it.
    billing::CopyRequest request() const;

    // CB1Click: CB2 follows CB1, CB3 and CB4 follow CB2.
    void updateOptionBoxes();
    // BitBtn1Click.
    void copy();

    QCheckBox* copyOptions() const { return copyOptions_; }
    QCheckBox* copyPositions() const { return copyPositions_; }
    QCheckBox* copyPrices() const { return copyPrices_; }
    QCheckBox* copyAccounts() const { return copyAccounts_; }
    QLineEdit* targetClient() const { return targetClient_; }
    QLineEdit* newShortName() const { return newShortName_; }
    QLineEdit* newName() const { return newName_; }
    QProgressBar* progress() const { return progress_; }

  private:
    SourceServiceType source_;
    std::string currentClient_;
    Feedback& feedback_;
    CopyAction copy_;
    QCheckBox* copyOptions_;
    QCheckBox* copyPositions_;
    QCheckBox* copyPrices_;
    QCheckBox* copyAccounts_;
    QLineEdit* targetClient_;
    QLineEdit* newShortName_;
    QLineEdit* newName_;
    QProgressBar* progress_;
};

inline constexpr const char* kNoTargetClient = "Bitte wählen Sie einen Zielmandanten aus.";
inline constexpr const char* kSameClientNeedsShortName =
    "Da Quell- und Zielmandant identisch sind, müssen Sie ein abweichendes Kürzel für die "
    "anzulegende Leistungsart eintragen!";

}  // namespace kelmora::gui
