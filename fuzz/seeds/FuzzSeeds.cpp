// Writes the seed corpus of the fuzz targets from the sample-machine builders: one folder per target,
// emptied first so that every run starts from the same seeds.
#include "testbed/SampleFormats.h"
#include "testbed/SampleMachine.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

namespace fs = std::filesystem;

namespace {

// Extent files are mostly data; only their first bytes make a useful seed.
constexpr size_t cMaxSeedBytes = 32 * 1024;

using TSeeds = std::map<std::string, std::vector<std::string>>;

// Files the bundle's .vmx, .vmdk and .vmsd files under the target named by their extension, each
// cut to its first cMaxSeedBytes bytes; files of any other extension are skipped.
void AddBundle(const TSampleMachine& vm, TSeeds& seeds) {
    for (const auto& [name, bytes] : vm.Files()) {
        const std::string ext = fs::path(name).extension().string();
        const std::string seed = bytes.substr(0, cMaxSeedBytes);
        if (ext == ".vmx")
            seeds["vmx"].push_back(seed);
        else if (ext == ".vmdk")
            seeds["vmdk"].push_back(seed);
        else if (ext == ".vmsd")
            seeds["vmsd"].push_back(seed);
    }
}

// A machine that reaches more reader paths than the standard one: three extra disks of different
// kinds on IDE, SATA and SCSI nodes, a raw disk and a CD device, an annotation, a suspended state,
// an extra setting and two snapshots.
TSampleMachine RichMachine() {
    TSampleMachine vm = StandardSampleMachine("Rich");
    TSampleDisk disk;
    disk.node = "ide0:1";
    disk.fileName = "Old Disk.vmdk";
    disk.kind = sdkMonolithicFlat;
    disk.dataBytes = 2048;
    vm.disks.push_back(disk);
    // The same disk value is reused, so each added disk keeps the 2048 data bytes set above.
    disk.node = "sata0:3";
    disk.fileName = "Data.vmdk";
    disk.kind = sdkSplitFlat;
    vm.disks.push_back(disk);
    disk.node = "scsi1:2";
    disk.fileName = "Mono.vmdk";
    disk.kind = sdkMonolithicSparse;
    vm.disks.push_back(disk);
    vm.devices.push_back({"ide1:0", "rawDisk", "Boot Camp.vmdk", true, true});
    vm.devices.push_back({"ide1:1", "atapi-cdrom", "auto detect", false, true});
    vm.annotation = "first line|0Asecond line";
    vm.suspended = true;
    vm.extraVmx = {{"rollingTier0.live", "TRUE"}};
    vm.TakeSnapshot("Before update", true);
    vm.TakeSnapshot("After update", false);
    return vm;
}

TSeeds Seeds() {
    TSeeds seeds;
    AddBundle(StandardSampleMachine("Standard"), seeds);
    AddBundle(RichMachine(), seeds);
    TSampleMachine secret = StandardSampleMachine("Secret");
    secret.encrypted = true;
    AddBundle(secret, seeds);

    // Two vmdk inputs that the machine builders do not give: a sparse header with small descriptor
    // offset and size followed by descriptor text, and a COWD extent.
    TSparseHeader cut;
    cut.descriptorOffset = 1;
    cut.descriptorSize = 2;
    seeds["vmdk"].push_back(SparseHeaderBytes(cut) + "createType=\"custom\"\nRW 4 FLAT \"x.vmdk\" 0\n");
    seeds["vmdk"].push_back(CowdExtentBytes("data"));

    std::vector<TSampleInventoryEntry> entries(3);
    const char* states[] = {"normal", "Paused", "suspended"};
    // Three inventory entries numbered 1, 2 and 5, so the numbering has a gap, with states of
    // mixed case and item IDs 10 to 12.
    for (int i = 0; i < 3; ++i) {
        entries[i].number = i == 2 ? 5 : i + 1;
        entries[i].config = "/Users/sample/Virtual Machines/M" + std::to_string(i) + ".vmwarevm/M.vmx";
        entries[i].displayName = "Machine " + std::to_string(i);
        entries[i].state = states[i];
        entries[i].itemID = i + 10;
    }
    seeds["inventory"].push_back(KeyValueInventoryText(entries));
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tolvaneFuzzSeeds CORPUS_FOLDER\n";
        return 2;
    }
    for (const auto& [target, list] : Seeds()) {
        const fs::path folder = fs::path(argv[1]) / target;
        // Emptying each target's folder first means no seed of an earlier run remains; each seed
        // is then written as seedN in list order.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (size_t i = 0; i < list.size(); ++i) {
            std::ofstream out(folder / ("seed" + std::to_string(i)), std::ios::binary);
            out << list[i];
            if (!out.flush()) {
                std::cerr << "cannot write " << (folder / ("seed" + std::to_string(i))).string() << '\n';
                return 1;
            }
        }
    }
    return 0;
}
