/*
 * Builds the machine selection window: a list of the machines from the user and shared
 * inventories, a panel of facts about the current one, and Help, Cancel and Add buttons. Each show
 * rebuilds the list and restores the earlier selection when it still fits. A change of the current
 * row reads that machine through ReadMachineFacts and fills the labels, picture and notes. Add
 * puts the machine into the jobs, and both Add and Cancel move on to the jobs window.
 */
#include "desktop/selection/VMSelectionListfrm.h"

#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/selection/MachineAdding.h"
#include "desktop/selection/MachineFacts.h"
#include "desktop/selection/MachineList.h"
#include "desktop/services/ExternalOpener.h"
#include "desktop/services/ProductSite.h"
#include "desktop/widgets/NamedStyles.h"
#include "desktop/widgets/Pictures.h"
#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The item data role under which each row keeps its .vmx path beside the displayed name.
constexpr int cVmxRole = Qt::UserRole;

QPushButton* AddButton(QWidget* parent, const char* sName, const QString& sText, const QRect& place) {
    auto* button = new QPushButton(sText, parent);
    button->setObjectName(QString::fromLatin1(sName));
    button->setGeometry(place);
    return button;
}

} // namespace

TfrmVMSelectionList::TfrmVMSelectionList()
    : TNavigableWindow(C_frmVMSelectionList, "frmVMSelectionList",
                       QStringLiteral("Select a virtual Machine to backup")) {
    BuildControls();
}

void TfrmVMSelectionList::BuildControls() {
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("VMListBox"));
    m_list->setGeometry(16, 56, 177, 369);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every change of the current row rereads the machine, including the changes that clear and
    // setCurrentRow cause in FormShow.
    connect(m_list, &QListWidget::currentRowChanged, this,
            GuardedSlot(HandlerName("ReadVirtualMachineList"), [this] { ReadVirtualMachineList(); }));

    m_machine = AddLabel("MachineLbl", "Machine:", 64, 321);
    m_guestOS = AddLabel("OperatingSystemLbl", "Guest OS:", 98, 321);
    m_cpu = AddLabel("CPULbl", "CPU:", 132, 321);
    m_memory = AddLabel("MemoryLbl", "Memory:", 166, 321);
    // A location can be a long path, so its label is taller and wraps from the top left.
    m_location = AddLabel("LocationLbl", "Location:", 200, 410, 32);
    m_location->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_location->setWordWrap(true);
    m_diskSize = AddLabel("DisksizeLbl", "Disk size:", 250, 410);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("VMTypeImage"));
    m_picture->setGeometry(536, 56, 81, 97);
    m_picture->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the picture to whatever lies beneath it.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("notesMemo"));
    m_notes->setGeometry(208, 312, 409, 113);
    m_notes->setReadOnly(true);
    m_notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    AddHelpButton(QRect(16, 448, 22, 22), [this] { HelpBtnClick(); });
    auto* cancel = AddButton(this, "CancelBtn", QStringLiteral("Cancel"), QRect(440, 448, 80, 22));
    auto* add = AddButton(this, "AddBtn", QStringLiteral("Add"), QRect(536, 448, 80, 22));
    add->setDefault(true);
    // Cancel passes an empty path, so the jobs window gets no machine to select.
    OnClick(cancel, "CancelBtnClick", [this] { ClosePanel(""); });
    OnClick(add, "AddBtnClick", [this] { AddBtnClick(); });
}

QLabel* TfrmVMSelectionList::AddLabel(const char* sName, const char* sText, int iTop, int iWidth,
                                      int iHeight) {
    auto* label = new QLabel(QString::fromLatin1(sText), this);
    label->setObjectName(QString::fromLatin1(sName));
    label->setGeometry(208, iTop, iWidth, iHeight);
    // Names, notes and paths come from VMware's files: never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void TfrmVMSelectionList::FormShow() {
    for (QLabel* label : {m_machine, m_guestOS, m_cpu, m_memory, m_location, m_diskSize})
        SetNamedStyle(label, "VMLookupTextStyle", "VMLookupTextStyleDark");
    SetNamedStyle(m_notes, "NotesMemoStyle", "NotesMemoStyleDark");
    // The row is read before clear, which removes it; an empty list counts as having no selection.
    const int previous = m_list->count() > 0 ? m_list->currentRow() : -1;
    m_list->clear();
    // User inventory first, then shared; entries present in both lists are not merged, so they
    // appear twice.
    AddvmListToListBox(TvmInventory::ReadVirtualMachineList(vlUserList));
    AddvmListToListBox(TvmInventory::ReadVirtualMachineList(vlSharedList));
    // With no rows, the row-change handler finds no current item and shows nothing, so the empty
    // facts are set here to replace the previous machine's.
    if (m_list->count() == 0)
        ShowFacts(TMachineFacts());
    // For example, with row 4 selected before and 3 rows now, SelectionAfterRefresh gives row 0.
    m_list->setCurrentRow(SelectionAfterRefresh(previous, m_list->count()));
}

void TfrmVMSelectionList::AddvmListToListBox(const TvmList& list) {
    for (const TvmInventoryData& entry : ListableEntries(list)) {
        auto* item = new QListWidgetItem(ToQString(entry.DisplayName), m_list);
        item->setData(cVmxRole, ToQString(entry.config));
    }
}

std::string TfrmVMSelectionList::SelectedVmx() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? ToStdString(item->data(cVmxRole).toString()) : std::string();
}

void TfrmVMSelectionList::ReadVirtualMachineList() {
    // There is no current item while the list is cleared or empty; nothing is read then.
    if (!m_list->currentItem())
        return;
    ShowFacts(ReadMachineFacts(SelectedVmx()));
}

void TfrmVMSelectionList::ShowFacts(const TMachineFacts& facts) {
    m_machine->setText(ToQString(facts.sMachine));
    m_guestOS->setText(ToQString(facts.sGuestOS));
    m_cpu->setText(ToQString(facts.sCPU));
    m_memory->setText(ToQString(facts.sMemory));
    m_location->setText(ToQString(facts.sLocation));
    m_diskSize->setText(ToQString(facts.sDiskSize));
    // An empty picture name clears the image instead of loading a file.
    if (facts.sPicture.empty())
        m_picture->clear();
    else
        m_picture->setPixmap(LoadPicture(facts.sPicture.c_str()));
    displayAnnotation(facts.notes);
}

void TfrmVMSelectionList::displayAnnotation(const std::vector<std::string>& lines) {
    m_notes->clear();
    for (const std::string& line : lines)
        m_notes->appendPlainText(ToQString(line));
}

void TfrmVMSelectionList::AddBtnClick() {
    const std::string vmx = SelectedVmx();
    // Add with no machine selected does nothing, and the window stays open.
    if (vmx.empty())
        return;
    // When the .vmx cannot be read, the machine stays in the job file; the message is shown and
    // the window still closes.
    if (!AddMachineToJobs(vmx))
        TMessageDialogs::Information("Unable to open the selected VM.");
    ClosePanel(vmx);
}

void TfrmVMSelectionList::HelpBtnClick() {
    OpenExternal(ProductPage("/documentation/add-a-virtual-machine-to-backup/"));
}

void TfrmVMSelectionList::ClosePanel(const std::string& sVmx) {
    // Opened from the jobs window or reached through the history: either way the jobs window takes over,
    // so a window stays in sight, with the machine just added selected.
    MoveTo(C_frmVMBackupJobs);
    frmVMBackupJobs->SelectJobforVmx(sVmx);
}
