// The walk of a DXF import: entities read through block references (arrays recorded once and moved,
// blocks that make nothing counted from their summary) and turned into flat objects, with the limits of
// the walk.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "interchange/DXFImportLabels.h"
#include "interchange/DXFImporter.h"
#include "platform/CAMError.h"

namespace qv::dxfimport {

void Importer::walk(const std::vector<DXF::RecordSpan>& entities, const Affine2& T, const std::string& inherited, int depth) {
    if (depth > 15) throw CAMError(std::string(dxfNestingLimitMessage));
    // Each depth reads into its own buffers, so a block walked from an INSERT leaves the caller's alone.
    Scratch& scratch = scratch_[static_cast<size_t>(depth)];
    const std::optional<size_t> firstRecord = memo_.firstRecord(entities);
    for (size_t n = 0; n < entities.size(); ++n) {
        const DXF::RecordSpan& record = entities[n];
        visit();
        const std::optional<size_t> index = firstRecord ? std::optional(*firstRecord + n) : std::nullopt;
        if (index)
            if (const WalkMemo::Fate* fate = memo_.fate(*index)) {
                skip(fate->label, fate->damage);
                continue;
            }
        const bool again = index && memo_.readAgain(*index);
        // Skipped for what the record alone says: every copy of it is.
        const auto settle = [&](const std::string& label, bool damage) {
            if (index) memo_.setFate(*index, label, damage);
            skip(label, damage);
        };
        scratch.reader.clear();
        scratch.codes.clear();
        scratch.reader.read(doc_.text, record.begin, record.end, scratch.codes);
        size_t values = scratch.codes.size();
        if (scratch.vertices.size() < record.vertexCount) scratch.vertices.resize(record.vertexCount);
        for (std::uint32_t i = 0; i < record.vertexCount; ++i) {
            const auto& [begin, end] = doc_.vertexSpans[record.firstVertex + i];
            scratch.vertices[i].clear();
            scratch.reader.read(doc_.text, begin, end, scratch.vertices[i]);
            values += scratch.vertices[i].size();
        }
        if (again) memo_.addWork(static_cast<long long>(values) + 1);
        const EntityView entity{record.type, scratch.codes,
                                std::span<const std::vector<DXF::Field>>(scratch.vertices.data(), record.vertexCount)};
        // A record without a single pair is a marker left over, not an object with every value taken
        // by default.
        if (record.begin == record.end && record.vertexCount == 0) {
            settle(DXF::emptyRecordLabel(entity.type), true);
            continue;
        }
        const std::string_view* own = entity.first(8);
        std::string_view layer = own ? *own : std::string_view("0");
        if (layer == "0" && !inherited.empty()) layer = inherited;
        if (entity.type == "INSERT") {
            insert(record, entity, T, std::string(layer), depth);
            continue;
        }
        if (const std::optional<OwnSkip> skipped = ownSkip(entity, entity.numbersRead())) {
            settle(skipped->label, skipped->damage);
            continue;
        }
        scratch.out.clear();
        converterSkip_.reset();
        try {
            converter_.convert(entity, T, scratch.out);
        } catch (const OutOfRange&) {
            // Whether a bulge or an arc can be sampled depends on the map.
            skip(outOfRangeLabel(entity.type));
            continue;
        } catch (const NoSize&) {
            settle(sizelessLabel(entity.type), false);
            continue;
        } catch (const OffPlane&) {
            settle(offPlaneLabel(entity.type), false);
            continue;
        } catch (const Damaged& damage) {
            settle(damage.label, true);
            continue;
        }
        if (converterSkip_) {
            QV_ASSERT(scratch.out.empty());
            settle(*converterSkip_, false);
            continue;
        }
        for (Emission& e : scratch.out) {
            if (again) memo_.addWork(static_cast<long long>(e.points.size()));
            place(entity.type, e, layer);
        }
    }
}

std::optional<Importer::OwnSkip> Importer::ownSkip(const EntityView& entity, bool numbersRead) {
    if (!numbersRead) return OwnSkip{unreadNumberLabel(entity.type), true};
    if (!entity.pointsWhole()) return OwnSkip{DXF::incompletePointLabel(entity.type), true};
    if (!inDrawingPlane(entity)) return OwnSkip{offPlaneLabel(entity.type), false};
    return std::nullopt;
}

bool Importer::inDrawingPlane(const EntityView& entity) {
    if (!DXF::hasExtrusion(entity.type) || worldCoordinates(entity)) return true;
    const double nx = entity.num(210, 0), ny = entity.num(220, 0), nz = entity.num(230, 1);
    return nz != 0 && std::hypot(nx, ny) <= writtenRelativeStep * std::fabs(nz);
}

void Importer::skip(std::string_view label, bool damage, long long count) {
    damaged_ = damaged_ || damage;
    if (recording_) {
        recording_->skips.add(std::string(label), count);
        return;
    }
    if (!tallies_.empty()) tallies_.back()->add(std::string(label), count);
    if (counting_) return;  // the walk that keeps the objects counts it
    auto found = skipped.find(label);
    if (found == skipped.end()) found = skipped.emplace(std::string(label), 0).first;
    found->second = saturatedInt(static_cast<long long>(found->second) + count);
}

void Importer::visit() {
    if (++visits_ > maxDXFVisits) throw CAMError(std::string(dxfVisitLimitMessage));
}

void Importer::visits(long long copies, long long each) {
    if (static_cast<double>(visits_) + static_cast<double>(copies) * static_cast<double>(each) > static_cast<double>(maxDXFVisits))
        throw CAMError(std::string(dxfVisitLimitMessage));
    visits_ += copies * each;
}

void Importer::countCopies(long long copies, long long each, const std::vector<std::pair<std::string, long long>>& skips) {
    visits(copies, each);
    for (const auto& [label, count] : skips) skip(label, false, copies * count);
}

void Importer::walkBlock(const DXF::FlatBlock& block, const Affine2& T, const std::string& layer, int depth) {
    const WalkMemo::Key key = memoKey(block, T, depth);
    if (const WalkMemo::Summary* summary = memo_.summary(key)) {
        countCopies(1, summary->visits, summary->skips);
        return;
    }
    SkipTally tally;
    tallies_.push_back(&tally);
    const long long visitsBefore = visits_;
    const long long placedBefore = placed_;
    try {
        walk(block.entities, T, layer, depth);
    } catch (...) {
        tallies_.pop_back();
        throw;
    }
    tallies_.pop_back();
    if (!tallies_.empty())
        for (const auto& [label, count] : tally.entries()) tallies_.back()->add(label, count);
    if (placed_ == placedBefore) memo_.keep(key, WalkMemo::Summary{tally.entries(), visits_ - visitsBefore});
}

void Importer::insert(const DXF::RecordSpan& record, const EntityView& entity, const Affine2& T, const std::string& layer,
                      int depth) {
    const std::string_view* name = entity.first(2);
    const auto block = name ? doc_.blocks.find(std::string(*name)) : doc_.blocks.end();
    const bool numbersRead = entity.numbersRead() && (block == doc_.blocks.end() || block->second.baseRead);
    if (const std::optional<OwnSkip> skipped = ownSkip(entity, numbersRead)) {
        skip(skipped->label, skipped->damage);
        return;
    }
    if (block == doc_.blocks.end()) {
        skip(undefinedBlockLabel);
        return;
    }
    placedBlocks_.insert(&block->second);
    // A block whose own record was damaged may stand at another base or under another name.
    if (!block->second.damage.empty()) {
        skip(damagedBlockLabel, true);
        return;
    }
    // A block of no entities makes nothing, however often and wherever it is inserted: the insert is
    // skipped once, its copies neither walked nor counted.
    if (block->second.entities.empty()) {
        skip(emptyBlockLabel);
        return;
    }
    const double sx = entity.num(41, 1), sy = entity.num(42, 1), theta = entity.num(50);
    // A −Z extrusion mirrors the insert's own plane: its point, turn and array lie mirrored in X.
    const Affine2 mirror = entity.num(230, 1) < 0 ? Affine2{-1, 0, 0, 1, 0, 0} : Affine2{};
    // A scale of 0 flattens the block into lines or a point, and so does one the document cannot tell
    // from 0 beside the other axis: nothing of it can be machined.
    if (flattens(Affine2::insert(V(), sx, sy, theta).then(mirror).then(T))) {
        skip(flatInsertLabel);
        return;
    }
    // A column or row count below 1 is read as 1, as other readers read it, and the insert is noted.
    const long long columnCount = integerPart(entity.num(70, 1)), rowCount = integerPart(entity.num(71, 1));
    if (columnCount < 1 || rowCount < 1) countBelowOne_.insert(record.begin);
    const long long columns = std::max(1LL, columnCount);
    const long long rows = std::max(1LL, rowCount);
    const double columnSpacing = entity.num(44), rowSpacing = entity.num(45);
    const double ix = entity.num(10), iy = entity.num(20);
    const V base = block->second.base;
    const Affine2 linear = Affine2::insert(V(), sx, sy, theta);
    // The array turns with the insert (as the grid of a multiple insert does in every DXF reader) but is
    // not scaled: copy (r, k), row r and column k, lies this far from the first, in the block's frame.
    const double cosine = std::cos(theta * degree), sine = std::sin(theta * degree);
    auto offset = [&](long long r, long long k) {
        const double ox = static_cast<double>(k) * columnSpacing, oy = static_cast<double>(r) * rowSpacing;
        return std::pair(cosine * ox - sine * oy, sine * ox + cosine * oy);
    };
    auto placement = [&](long long r, long long k) {
        const auto [ax, ay] = offset(r, k);
        Affine2 L = linear;
        L.e = linear.a * (-base.x * s_) + linear.c * (-base.y * s_) + (ix + ax) * s_;
        L.f = linear.b * (-base.x * s_) + linear.d * (-base.y * s_) + (iy + ay) * s_;
        return L.then(mirror).then(T);
    };
    const Affine2 firstMap = placement(0, 0);  // the map of the first copy
    // The copies of an array differ only by where they lie. A block without inserts of its own is read
    // and converted once; every copy is that first one moved, so the block's text is not read again.
    std::optional<Recording> recording;
    if ((rows > 1 || columns > 1) && !holdsInserts(block->second)) {
        recording.emplace();
        const long long visitsBefore = visits_;
        Recording* outer = std::exchange(recording_, &*recording);
        try {
            walk(block->second.entities, firstMap, layer, depth + 1);
        } catch (...) {
            recording_ = outer;
            throw;
        }
        recording_ = outer;
        recording->visits = visits_ - visitsBefore;
        visits_ = visitsBefore;
    }
    auto copy = [&](long long r, long long k) {
        visit();
        if (!recording) {
            walkBlock(block->second, placement(r, k), layer, depth + 1);
            return;
        }
        // The move of the copy in the drawing: the offset through the insert's own frame and T.
        const auto [ox, oy] = offset(r, k);
        const double ax = mirror.a * ox, ay = oy;
        replay(*recording, T.a * ax * s_ + T.c * ay * s_, T.b * ax * s_ + T.d * ay * s_);
    };
    // Every copy after the first, in row order.
    auto others = [&] {
        for (long long r = 0; r < rows; ++r)
            for (long long k = r == 0 ? 1 : 0; k < columns; ++k) copy(r, k);
    };
    const size_t before = savedBytes_;
    copy(0, 0);
    if (rows == 1 && columns == 1) return;
    // Copies that make nothing skip what the first skipped: counted together, none of them walked.
    const long long rest = rows > std::numeric_limits<long long>::max() / columns ? std::numeric_limits<long long>::max()
                                                                                  : rows * columns - 1;
    if (recording && recording->items.empty()) {
        countCopies(rest, 1 + recording->visits, recording->skips.entries());
        return;
    }
    if (!recording)
        if (const WalkMemo::Summary* summary = memo_.summary(memoKey(block->second, firstMap, depth + 1))) {
            countCopies(rest, 1 + summary->visits, summary->skips);
            return;
        }
    // The first copy tells about what each copy adds. When the copies at that rate would pass the
    // project limit, the rest are first only counted, nothing kept: a few kilobytes that would expand
    // to gigabytes are refused without a record of them. Copies the range leaves out count nothing,
    // so the count decides, not the rate.
    const size_t first = savedBytes_ - before;
    if (!counting_ && first > 0 && static_cast<double>(savedBytes_) + static_cast<double>(rows) * static_cast<double>(columns) * static_cast<double>(first) - static_cast<double>(first) >
                                       static_cast<double>(room_)) {
        const size_t bytes = savedBytes_;
        const long long visits = visits_;
        const size_t objects = countedObjects_;
        counting_ = true;
        try {
            others();
        } catch (...) {
            counting_ = false;
            countedHashes_.clear();
            throw;
        }
        counting_ = false;
        countedHashes_.clear();
        savedBytes_ = bytes;
        visits_ = visits;
        countedObjects_ = objects;
    }
    others();
}

bool Importer::holdsInserts(const DXF::FlatBlock& block) {
    const auto [found, fresh] = holdsInserts_.emplace(&block, false);
    if (fresh)
        for (const DXF::RecordSpan& record : block.entities) found->second = found->second || record.type == "INSERT";
    return found->second;
}

std::map<std::string, int> Importer::noted() const {
    if (countBelowOne_.empty()) return {};
    return {{std::string(countBelowOneLabel), saturatedInt(static_cast<long long>(countBelowOne_.size()))}};
}

int Importer::unplacedBlocks() const {
    int count = 0;
    for (const auto& [name, block] : doc_.blocks)
        if (!block.entities.empty() && !name.starts_with("*") && !placedBlocks_.contains(&block)) ++count;
    return count;
}

void Importer::place(std::string_view type, Emission& e, std::string_view layer) {
    ++placed_;
    if (recording_) {
        recording_->items.push_back(Recorded{type, e, std::string(layer), Bounds::of(e)});
        return;
    }
    keepOrSkip(e, layer, prepare(type, e));
}

void Importer::keepOrSkip(const Emission& e, std::string_view layer, const std::string& label) {
    if (label.empty()) {
        emit(e, layer);
    } else {
        skip(label);
    }
}

std::string Importer::prepare(std::string_view type, Emission& e) {
    try {
        e.check();
    } catch (const OutOfRange&) {
        return outOfRangeLabel(type);
    }
    return e.merge() ? std::string() : sizelessLabel(type);
}

void Importer::replay(Recording& recording, double dx, double dy) {
    countCopies(1, recording.visits, recording.skips.entries());
    placed_ += static_cast<long long>(recording.items.size());
    if (dx == 0 && dy == 0) {
        if (!recording.prepared) {
            recording.prepared.emplace();
            for (const Recorded& item : recording.items) {
                Emission e = item.emission;
                std::string label = prepare(item.type, e);
                recording.prepared->push_back({std::move(label), std::move(e)});
            }
        }
        for (size_t i = 0; i < recording.items.size(); ++i) {
            const auto& [label, e] = (*recording.prepared)[i];
            if (label.empty()) memo_.addWork(static_cast<long long>(e.points.size()) + 1);
            keepOrSkip(e, recording.items[i].layer, label);
        }
        return;
    }
    for (const Recorded& item : recording.items) {
        if (item.bounds.leaves(dx, dy)) {
            skip(outOfRangeLabel(item.type));
            continue;
        }
        memo_.addWork(static_cast<long long>(item.emission.points.size()) + 1);
        moved_ = item.emission;
        moved_.translate(dx, dy);
        keepOrSkip(moved_, item.layer, prepare(item.type, moved_));
    }
}

}  // namespace qv::dxfimport
