/*
 * Carries an indexed face or line set from its parsed record to a scene object.
 * buildIndexedSetObject has makeLeaves produce the leaves, then makes the object, dresses it, adds
 * the leaves, hands it the shared-vertex extension and finishes the traversal. The extension sits
 * in a slot the caller owns: handOverLeaves replaces it as leaves are made, and registerExtension
 * empties it into the object, so dropExtension frees only what no object took. The fill functions
 * copy one part's materials, normals and vertex indices from an IndexedSetTable into a leaf,
 * following the bindings that table has already settled.
 */
#include "readers/index_set_parts.h"

#include <algorithm>
#include <string>
#include <utility>

#include "declarations.h"
#include "element_stack.h"
#include "keywords.h"
#include "nodes/shape.h"
#include "nodes/shape_material.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/coordinate_readers.h"
#include "readers/material_readers.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "shared_vertices.h"
#include "traversal.h"

namespace {

// The code every allocation failure here returns, the -5 the header promises.
constexpr int kNoMemory = -5;

// The extension made for leaves that never joined an object.
void dropExtension(KrExtIndexedFaceSet*& extension) {
    // std::exchange nulls the caller's slot before the delete, so a later drop or registration
    // never sees the freed pointer.
    krPFdeleteSharedVertexInfo(std::exchange(extension, nullptr));
}

// Only face and line leaves carry a faceSet; a leaf of any other type is left as it is. The casts
// rely on leafType naming the leaf's real struct.
void pointLeafAt(KrLeaf* leaf, KrExtIndexedFaceSet* extension) {
    if (leaf->leafType == krFaceLeaf)
        reinterpret_cast<KrFace*>(leaf)->faceSet = extension;
    else if (leaf->leafType == krLineLeaf)
        reinterpret_cast<KrLine*>(leaf)->faceSet = extension;
}

// The object takes the extension the leaves point at.
int registerExtension(VpNodeList* record, const IndexedSetObject& build) {
    // Taking the extension out of the shared slot first means the later dropExtension calls in
    // buildIndexedSetObject cannot free what the object now holds, whether registration succeeds
    // or not.
    KrExtIndexedFaceSet* extension = std::exchange(build.extension, nullptr);
    if (int result = krRegisterObjExtension(record->obj, krIndexedFaceSetNode, extension);
        result != 0) {
        // On failure the object is deleted here and the extension, which the slot no longer holds,
        // is freed directly.
        krPFwarning(build.caller, "krRegisterObjExtension( ) failed.");
        krPFdelKrObjForVpNodeList(build.caller, record);
        krPFdeleteSharedVertexInfo(extension);
        return result;
    }
    return 0;
}

// The leaves and their extension; the shared-vertex table a VRML 1.0 set
// numbers its points in lives only while they are made.
void makeLeaves(VpNodeList* record, const IndexedSetObject& build, bool vrml10) {
    // The hash table and reservation exist only for VRML 1.0, whose leaves number their points
    // through krPFcheckInCoordIndex (see fillLeafVertices).
    if (vrml10) {
        krPFinitHashTableForSubCoord3();
        const auto* points = nodeDataInForce<VpCoordinate3>(krPEelementCoordinate3);
        // The reservation is the smaller of the coordIndex entries and the points in force: 40
        // entries over 12 points reserve 12. With no Coordinate3 in force it is 0, and the max
        // below keeps a negative count from turning into a huge size_t.
        const int32_t most =
            points != nullptr ? std::min(build.coordIndexEntries, points->point.count) : 0;
        krPFreserveSharedVertices(static_cast<std::size_t>(std::max(most, 0)));
    }
    // A failure is only warned about; the caller tests record->leaves to learn whether any leaf
    // came out.
    if (krPFnewKrLeaf(record) != 0)
        krPFwarning(build.caller, "krPFnewKrLeaf( ) failed.");
    // Destroyed once the leaves exist, so the table never outlives this call, even when
    // krPFnewKrLeaf fails.
    if (vrml10)
        krPFdestroyHashTableForSubCoord3();
}

// Entries of a leaf's material lists.
int initLeafMaterial(KrMaterial& material, int32_t count, const char* caller) {
    // Every list is initialised first and the results are then checked in order, so the warning
    // names the first list that failed, and krGFclearKrMaterial releases whatever the other lists
    // got.
    const struct {
        bool ok;
        const char* name;
    } lists[] = {
        {krGFinitMFColor(&material.ambientColor, count) == 0, "ambientColor"},
        {krGFinitMFColor(&material.diffuseColor, count) == 0, "diffuseColor"},
        {krGFinitMFColor(&material.specularColor, count) == 0, "specularColor"},
        {krGFinitMFColor(&material.emissiveColor, count) == 0, "emissiveColor"},
        {krGFinitMFFloat(&material.shininess, count) == 0, "shininess"},
        {krGFinitMFFloat(&material.transparency, count) == 0, "transparency"},
        {krGFinitMFFloat(&material.specularPower, count) == 0, "specularpower"},
    };
    for (const auto& list : lists) {
        if (!list.ok) {
            krGFclearKrMaterial(&material);
            krPFwarning(caller, "cannot allocate memory for %s.", list.name);
            return kNoMemory;
        }
    }
    // entryCount is set only once all seven lists hold count entries each.
    material.entryCount = count;
    return 0;
}

// One material for the whole part: the parts of equal materials share one
// record (see shape_material.h), which the table's entry is only read into.
int shareMaterialEntry(KrLeafMaterial& material, KrMaterial values,
                       const IndexedSetTable::Material& from, const char* caller) {
    // values arrives as the caller's cleared material, so givenAs and defName stay and only the
    // colour and float lists are pointed at the table entry.
    values.ambientColor = entryView(from.ambient);
    values.diffuseColor = entryView(from.diffuse);
    values.specularColor = entryView(from.specular);
    values.emissiveColor = entryView(from.emissive);
    values.shininess = entryView(from.shininess);
    values.transparency = entryView(from.transparency);
    values.specularPower = entryView(from.specularpower);
    // One entry covers every vertex of the part.
    values.entryCount = 1;
    if (shareLeafMaterialValues(material, values) == 0)
        return 0;
    krPFwarning(caller, "cannot allocate memory for %s.", "ambientColor");
    return kNoMemory;
}

// Writes entry i of every list; the lists must already hold more than i entries, as
// initLeafMaterial gives them.
void putMaterialEntry(KrMaterial& material, int32_t i, const IndexedSetTable::Material& from) {
    material.ambientColor.array[i] = from.ambient;
    material.diffuseColor.array[i] = from.diffuse;
    material.specularColor.array[i] = from.specular;
    material.emissiveColor.array[i] = from.emissive;
    material.shininess.array[i] = from.shininess;
    material.transparency.array[i] = from.transparency;
    material.specularPower.array[i] = from.specularpower;
}

} // namespace

// The copy is built aside and swapped in only after it succeeds. An empty source leaves copy
// zeroed, so the target ends up cleared.
int copyIndexList(KrMFInt32& target, const KrMFInt32& source) {
    KrMFInt32 copy{};
    if (source.count > 0 && krGFcopyMFInt32(&copy, &source) != 0)
        return kNoMemory;
    krGFclearMFInt32(&target);
    target = copy;
    return 0;
}

// krDeleteLeaf returns the next leaf, so the chain is freed first to last without reading the next
// pointer of a freed leaf.
void deleteLeafChain(KrLeaf* first) {
    for (KrLeaf* leaf = first; leaf != nullptr;)
        leaf = krDeleteLeaf(leaf);
}

// A USE record has no data of its own, so the DEF record it names is read instead; an empty field
// or a record without data gives null.
const KrMFVec3f* coordinatePointsMW(const VpSFNode& coord) {
    if (coord.count < 1 || coord.first == nullptr)
        return nullptr;
    const VpNodeList* node = coord.first;
    if (node->kind == krPEnodeUSE && node->defRecord != nullptr)
        node = node->defRecord;
    const auto* coordinate = static_cast<const VpCoordinate3*>(node->nodeData);
    return coordinate != nullptr ? &coordinate->point : nullptr;
}

// Stops at the first eventIn that fails; the ones before it stay set.
int setIndexEvents(std::span<const IndexEvent> events) {
    for (const IndexEvent& entry : events)
        if (int result = krPFsetSFEvent(entry.event, krGEmfInt32, entry.name, 0); result != 0)
            return result;
    return 0;
}

// Each list gets a single entry holding its value; on a failure the lists before it keep theirs.
int setDefaultIndexLists(std::span<const DefaultIndexList> lists, const char* caller) {
    for (const DefaultIndexList& entry : lists) {
        if (krGFinitMFInt32(entry.list, 1) != 0) {
            krPFwarning(caller, "cannot allocate memory for %s.", entry.name);
            return kNoMemory;
        }
        entry.list->array[0] = entry.value;
    }
    return 0;
}

// --- Traversal ----------------------------------------------------------------------------

int traverseIndexedSet(VpNodeList* record, int (*vrml10)(VpNodeList*), int (*vrml2)(VpNodeList*)) {
    // VRML 1.0 sets are traversed wherever they occur.
    switch (record->version) {
    case krGEversionVRML10:
        return vrml10(record);
    case krGEversionMovingWorlds:
        // A VRML 2.0 set counts only as the geometry of a Shape; anywhere else its subtree is
        // skipped and 0 lets the reading go on.
        if (krPFjudgeTravNode(record, "Shape", "geometry") == 0) {
            skipRecordSubtree(record);
            return 0;
        }
        return vrml2(record);
    // Any other version is refused with -1.
    default:
        return -1;
    }
}

int buildIndexedSetObject(VpNodeList* record, const IndexedSetObject& build) {
    const bool vrml10 = record->version == krGEversionVRML10;
    // An extension left over from an earlier set is freed first, so makeLeaves starts from an
    // empty slot for handOverLeaves to fill.
    dropExtension(build.extension);
    makeLeaves(record, build, vrml10);
    // No leaf means no object: any extension made is freed and the set is passed over with 0.
    if (record->leaves == nullptr) {
        dropExtension(build.extension);
        skipRecordSubtree(record);
        return 0;
    }
    // Without an object the leaves have nothing to join, so they go together with their extension.
    if (int result = krPFnewKrObj(record); result != 0) {
        deleteLeafChain(std::exchange(record->leaves, nullptr));
        dropExtension(build.extension);
        return result;
    }
    // The object is dressed before its leaves are added, as IndexedSetObject's dressMW requires.
    if (vrml10)
        applyExtensionsInForce(record, build.caller);
    else
        build.dressMW(record);
    // Order matters: the leaves already point at the extension, so they are added before the
    // object registers it, which empties the shared slot.
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    // registerExtension has already deleted the object on this path.
    if (int result = registerExtension(record, build); result != 0)
        return result;
    // A failing VRML 2.0 rest only loses the object; the bounding cube and the skip below still
    // run, and 0 is returned.
    if (int result = vrml10 ? krPFtrvRest10(record) : krPFtrvRestMW(record); result != 0) {
        krPFdelKrObjForVpNodeList(build.caller, record);
        if (vrml10)
            return result;
    }
    krPFsetBoundingCube(record);
    skipRecordSubtree(record);
    return 0;
}

// --- Leaves -------------------------------------------------------------------------------

int runTableSteps(std::initializer_list<std::function<int()>> steps, const char* caller,
                  const char* part) {
    // A text is picked by the failing step's position. With part "face", a failure of the second
    // step warns "face info is invalid."; steps from the fifth on share the last text.
    const std::string texts[] = {"state info is insufficient.",
                                 std::string(part) + " info is invalid.", "fails to set materials.",
                                 "fails to set normals.", "fails to set texture coords."};
    std::size_t step = 0;
    for (const auto& run : steps) {
        if (int result = run(); result != 0) {
            krPFwarning(caller, "%s", texts[std::min(step, std::size(texts) - 1)].c_str());
            return result;
        }
        ++step;
    }
    return 0;
}

int handOverLeaves(VpNodeList* record, KrLeaf* first,
                   const std::function<KrExtIndexedFaceSet*()>& makeExtension,
                   KrExtIndexedFaceSet*& current, const char* caller, const char* part) {
    // The leaves are cleared first, so every return leaves the record holding either the new chain
    // or nothing.
    record->leaves = nullptr;
    // An empty chain is not a failure; it is warned about, and the current extension stays.
    if (first == nullptr) {
        krPFwarning(caller, "no %s generated.", part);
        return 0;
    }
    KrExtIndexedFaceSet* extension = makeExtension();
    if (extension == nullptr) {
        // The leaves made so far would point at nothing: they go.
        krPFwarning(caller, "fail to shared vertex.");
        deleteLeafChain(first);
        return -1;
    }
    // The old extension is freed only once a new one exists. The new one goes into the caller's
    // slot, from which registerExtension later takes it.
    dropExtension(current);
    current = extension;
    // Every leaf of the chain points at the one shared extension.
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next)
        pointLeafAt(leaf, extension);
    record->leaves = first;
    return 0;
}

int attachSetNodes(VpNodeList* record, const char* caller,
                   std::span<const SetNodeAttachment> steps) {
    // Only VRML 2.0 sets attach nodes; for VRML 1.0 this succeeds with nothing done.
    if (record->version != krGEversionMovingWorlds)
        return 0;
    // A missing object is warned about but does not count as a failure.
    if (record->obj == nullptr) {
        krPFwarning(caller, "No created to KrObj.");
        return 0;
    }
    for (const SetNodeAttachment& step : steps) {
        const int result = step.attach(record->obj);
        if (result == 0)
            continue;
        // Each failed step is reported. Only a step marked ends stops the run with its result; the
        // others let the next step run.
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAttachToShape, step.what);
        if (step.ends)
            return result;
    }
    return 0;
}

int fillLeafMaterial(const IndexedSetTable& table, const IndexedSetTable::Part& part,
                     KrLeafMaterial& material, const char* caller) {
    // Only the parser's word and the DEF name stay from what the leaf read.
    const KrMaterial& current = material.get();
    // cleared starts with empty lists but keeps givenAs and defName. It is the base of the shared
    // entry and also what the leaf falls back to on a failure.
    KrMaterial cleared{};
    cleared.givenAs = current.givenAs;
    cleared.defName = current.defName;
    int result = -1;
    switch (table.materialBinding) {
    case kBindingOverall:
    case kBindingPerFaceIndexed: {
        // OVERALL always reads entry 0. PER_FACE_INDEXED reads the part's index, which
        // materialAtIndex wraps: index 5 over 3 materials gives entry 2.
        const int32_t index =
            table.materialBinding == kBindingPerFaceIndexed ? part.materialIndex : 0;
        result = shareMaterialEntry(material, cleared, materialAtIndex(table.materials, index),
                                    caller);
        break;
    }
    case kBindingPerVertexIndexed: {
        const auto vertices = table.verticesOf(part);
        // Per vertex, the leaf gets lists of its own with one entry per vertex, each taken from
        // that vertex's material index.
        result = changeLeafMaterial(material, [&](KrMaterial& own) {
            krGFclearKrMaterial(&own);
            if (int failed = initLeafMaterial(own, static_cast<int32_t>(vertices.size()), caller))
                return failed;
            for (std::size_t k = 0; k < vertices.size(); ++k)
                putMaterialEntry(own, static_cast<int32_t>(k),
                                 materialAtIndex(table.materials, vertices[k].materialIndex));
            return 0;
        });
        break;
    }
    // Any other binding keeps result at -1.
    default:
        krPFwarning(caller, "unsupported material binding type.");
        break;
    }
    // On any failure the leaf is reset to the cleared material; if even that cannot be stored, the
    // material is released.
    if (result != 0 && shareLeafMaterialValues(material, cleared) != 0)
        releaseLeafMaterial(material);
    return result;
}

int fillLeafNormals(const IndexedSetTable& table, const IndexedSetTable::Part& part,
                    KrMFVec3f& normals, const char* caller) {
    // Cleared first, so on a failure the leaf holds no normals.
    krGFclearMFVec3f(&normals);
    const auto vertices = table.verticesOf(part);
    int count = 0;
    switch (table.normalBinding) {
    case kBindingOverall:
    case kBindingPerFaceIndexed:
        // One normal covers the part. setNormals has already rewritten PER_FACE and PER_VERTEX
        // into their indexed forms, so only these three bindings are expected.
        count = 1;
        break;
    case kBindingPerVertexIndexed:
        count = static_cast<int>(vertices.size());
        break;
    default:
        krPFwarning(caller, "unsupported normal binding type.");
        return -1;
    }
    if (krGFinitMFVec3f(&normals, count) != 0) {
        krPFwarning(caller, "cannot allocate memory.");
        return kNoMemory;
    }
    // OVERALL reads normal 0 of the given list; setNormals switches to per vertex when no normal
    // is given, so the list has an entry here.
    if (table.normalBinding == kBindingOverall)
        normals.array[0] = table.normals->array[0];
    else if (table.normalBinding == kBindingPerFaceIndexed)
        normals.array[0] = part.normal;
    else
        for (int k = 0; k < count; ++k)
            normals.array[k] = table.normalOf(part, vertices[static_cast<std::size_t>(k)]);
    return 0;
}

int fillLeafVertices(const IndexedSetTable& table, const IndexedSetTable::Part& part,
                     KrMFInt32& indexed, bool sharedVertices, const char* caller) {
    // Cleared first, so on a failure the leaf holds no vertices.
    krGFclearMFInt32(&indexed);
    const auto vertices = table.verticesOf(part);
    if (krGFinitMFInt32(&indexed, static_cast<int>(vertices.size())) != 0) {
        krPFwarning(caller, "cannot allocate memory for indexedVertex.");
        return kNoMemory;
    }
    // With shared vertices each coordIndex is checked into the shared-vertex table that makeLeaves
    // keeps alive for VRML 1.0 leaves; otherwise the index stays as the table gave it, -1 for an
    // entry out of range.
    for (std::size_t k = 0; k < vertices.size(); ++k)
        indexed.array[k] =
            sharedVertices ? krPFcheckInCoordIndex(vertices[k].coordIndex) : vertices[k].coordIndex;
    return 0;
}

const IndexedSetTable::Material&
materialAtIndex(const std::vector<IndexedSetTable::Material>& materials, int32_t index) {
    const auto count = static_cast<int32_t>(materials.size());
    // A negative index takes entry 0 and others wrap round: with 4 materials, index 9 gives entry
    // 1. The modulo needs a non-empty list, and takeMaterials always makes at least one entry.
    const int32_t entry = index < 0 ? 0 : index % count;
    return materials[static_cast<std::size_t>(entry)];
}
