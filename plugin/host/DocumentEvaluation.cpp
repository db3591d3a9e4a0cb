// BaseDocument::ExecutePasses: animation, expressions and caches of a document at its time.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "BaseDocument.h"
#include "BaseMaterial.h"
#include "BaseTag.h"
#include "CustomDataTypes.h"
#include "DocumentRecord.h"
#include "HostAnimation.h"
#include "HostIds.h"
#include "HostNodeStates.h"
#include "HostState.h"
#include "NodeInternals.h"
#include "ParticleObject.h"
#include "PluginRegistry.h"
#include "PolygonObject.h"
#include "PrimitiveObjects.h"
#include "SplineObject.h"

using namespace hostnodes;

namespace {

// Animators pile up on a node and animate runs them in the order they were added, so of two matrix
// animators the later one decides the result. A null node is ignored.
void addAnimator(BaseList2D* node, HostAnimator a)
{
    if (node == nullptr)
        return;
    node->Record().animators.push_back(std::move(a));
    // The next evaluation looks at it again, animated now.
    bumpHDirty(node, 0);
}

} // namespace

void HostAnimateMatrix(BaseObject* op, std::function<Matrix64(Float)> matrix)
{
    // An empty function is dropped here, which is why animate can call a.matrix without testing
    // it. The other registering functions below keep the same rule.
    HostAnimator a;
    a.kind = HostAnimator::Kind::Matrix;
    a.matrix = std::move(matrix);
    if (a.matrix)
        addAnimator(op, std::move(a));
}

void HostAnimateParameter(BaseList2D* node, Int32 id, std::function<GeData(Float)> value)
{
    HostAnimator a;
    a.kind = HostAnimator::Kind::Parameter;
    a.parameter = id;
    a.value = std::move(value);
    if (a.value)
        addAnimator(node, std::move(a));
}

void HostAnimatePoints(PointObject* op, std::function<Vector64(const Vector64&, Float)> point)
{
    HostAnimator a;
    a.kind = HostAnimator::Kind::Points;
    a.point = std::move(point);
    if (op && a.point)
    {
        // The points as they are now become the rest shape, and each evaluation computes from them
        // rather than from the last result. Time may therefore jump back and forth without the
        // movement adding up. Points added to the object later have no rest position and are left
        // as they are.
        a.rest = op->Record().object->points;
        addAnimator(op, std::move(a));
    }
}

void HostDeform(BaseObject* op, std::function<Vector64(const Vector64&, Float)> point)
{
    // Unlike HostAnimatePoints this leaves the object's own points alone: CacheBuilder::deform
    // applies the function to a copy that becomes the deform cache.
    HostAnimator a;
    a.kind = HostAnimator::Kind::Deformer;
    a.point = std::move(point);
    if (a.point)
        addAnimator(op, std::move(a));
}

namespace {

// Stand-in choice of the order: objects depth first, each before its children, then its tags;
// then materials with their shaders.
void forEachNode(GeListNode* first, const std::function<void(BaseList2D*)>& visit)
{
    // For one node the sequence is the node, its shaders, its tags, then its children, each list
    // handled the same way. The next sibling is read after the visit, so a visitor must not unlink
    // or free the node it is given.
    for (GeListNode* n = first; n; n = n->GetNext())
    {
        visit(static_cast<BaseList2D*>(n));
        forEachNode(n->Record().shaders.first, visit);
        forEachNode(n->Record().tags.first, visit);
        forEachNode(n->GetDown(), visit);
    }
}

void animate(BaseList2D* node, Float t)
{
    // The loop runs over a copy of the list, so an animator added to the node by one of these
    // calls does not invalidate the iteration; it first runs at the next evaluation.
    for (const HostAnimator& a : std::vector<HostAnimator>(node->Record().animators))
        switch (a.kind)
        {
        case HostAnimator::Kind::Matrix:
            if (node->Record().object)
            {
                auto* op = static_cast<BaseObject*>(node);
                const Matrix64 m = a.matrix(t);
                // Written only when it differs. Setting an equal matrix could count as a change,
                // and repeated evaluations at one time would then keep rebuilding what depends on
                // the matrix.
                if (m != op->GetMl())
                    op->SetMl(m);
            }
            break;
        case HostAnimator::Kind::Parameter:
        {
            GeData now;
            const GeData want = a.value(t);
            // A parameter that cannot be read is set as well, since there is no present value to
            // compare with.
            if (!node->GetParameter(DescID(a.parameter), now, DESCFLAGS_GET_0) || now != want)
                node->SetParameter(DescID(a.parameter), want, DESCFLAGS_SET_0);
            break;
        }
        case HostAnimator::Kind::Points:
            if (node->Record().object)
            {
                // The points are written straight into the record, so no setter counts the change.
                // The data counter is bumped by hand, once however many points moved; without it
                // the stamp in deform would not notice the new shape.
                std::vector<Vector64>& points = node->Record().object->points;
                bool moved = false;
                for (size_t i = 0; i < points.size() && i < a.rest.size(); ++i)
                {
                    const Vector64 p = a.point(a.rest[i], t);
                    moved = moved || p != points[i];
                    points[i] = p;
                }
                if (moved)
                    bumpDirty(node, DIRTYFLAGS_DATA);
            }
            break;
        case HostAnimator::Kind::Deformer: break;
        }
}

void runExpressions(BaseDocument* doc, BaseThread* bt, EXECUTIONFLAGS flags)
{
    // Works in two phases: all nodes first enter the list, then the entries run by priority. No
    // plug-in Execute runs while the tree is being walked, so Execute may change the tree.
    PriorityList list;
    forEachNode(doc->GetFirstObject(), [&list](BaseList2D* n) {
        if (auto* od = dynamic_cast<ObjectData*>(n->Record().nodeData))
            od->AddToExecution(static_cast<BaseObject*>(n), &list);
        else if (auto* td = dynamic_cast<TagData*>(n->Record().nodeData))
            // Stand-in choice: a tag that does not place itself runs at priority 0.
            if (!td->AddToExecution(static_cast<BaseTag*>(n), &list))
                list.Add(n, 0, 0);
    });
    // Each entry is paired with a link target instead of relying on its node pointer, which may
    // dangle once an earlier Execute has freed the node.
    std::vector<std::pair<LinkTarget, PriorityList::Entry>> entries;
    for (const PriorityList::Entry& e : list.HostEntries())
        entries.emplace_back(targetOf(e.node), e);
    // The sort must be stable, as nodes of equal priority run in the order they were added.
    // Priorities 0, -5, 0 run as the second entry, then the first, then the third.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second.priority < b.second.priority; });
    for (const auto& [target, e] : entries)
    {
        // An earlier Execute may have removed the node.
        C4DAtom* node = resolve(target);
        // A node that still exists but was taken out of this document is skipped too.
        if (node == nullptr || static_cast<GeListNode*>(node)->GetDocument() != doc)
            continue;
        NodeData* data = node->Record().nodeData;
        if (auto* od = dynamic_cast<ObjectData*>(data))
            od->Execute(static_cast<BaseObject*>(node), doc, bt, e.priority, flags);
        else if (auto* td = dynamic_cast<TagData*>(data))
            td->Execute(static_cast<BaseTag*>(node), doc, static_cast<BaseTag*>(node)->GetObject(), bt, e.priority, flags);
    }
}

UInt64 mix(UInt64 h, UInt64 v)
{
    // The result depends on the order of the values mixed in, so swapping two inputs gives another
    // stamp. Unsigned arithmetic wraps, so overflow is well defined.
    return (h ^ v) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
}

UInt64 timeBits(Float t)
{
    // Times are compared by bit pattern, so 0.0 and -0.0 count as different times; that costs at
    // most a rebuild.
    UInt64 bits = 0;
    static_assert(sizeof(bits) == sizeof(t), "doubles are 64 bits");
    std::memcpy(&bits, &t, sizeof(bits));
    return bits;
}

bool isCloner(Int32 type)
{
    return type == Omgcloner || type == Omgmatrix || type == Omgfracture;
}

// Builds caches for one document at one time. For each object the children come first, then its
// own cache, then its deformation, because a cloner or instance uses what lies below and deform
// starts from the finished cache. A cached result is kept with a stamp of its inputs and reused
// while the stamp holds. Animation and expressions have to run beforehand, as their results are
// inputs here.
class CacheBuilder
{
public:
    CacheBuilder(BaseDocument* doc, Float t) : doc_(doc), t_(t) {}

    // One top-level object and what is below it.
    void one(BaseObject* op)
    {
        markInput(op, false);
        tree(op->GetDown(), isCloner(op->GetType()));
        own(op);
        deform(op);
    }

    // underCloner: the objects are a cloner's inputs, or below one.
    void tree(BaseObject* first, bool underCloner = false)
    {
        for (BaseObject* op = first; op; op = op->GetNext())
        {
            markInput(op, underCloner);
            // The state is handed down the whole branch: with a cube in a null below a cloner, the
            // cube counts as an input as well.
            tree(op->GetDown(), underCloner || isCloner(op->GetType()));
            if (underCloner)
            {
                dropCaches(op);
                continue;
            }
            own(op);
            deform(op);
        }
    }

private:
    // What a cloner builds from is its input, as a host's generators take their inputs: the
    // objects below it carry the not-exported bit and no cache of their own (its clones have
    // theirs). An object dragged out loses the bit the evaluation gave it.
    static void markInput(BaseObject* op, bool input)
    {
        // The bit and the record's flag are separate: the flag notes that the evaluation has
        // treated the object as an input. An object that carries the bit for another reason and
        // was never below a cloner keeps it, because its flag is false. The bit is tested before
        // it is set, so repeated evaluations do not count as edits.
        ObjectRecord& r = *op->Record().object;
        if (input && !op->GetBit(BIT_GENERATOR_INPUT))
            op->SetBit(BIT_GENERATOR_INPUT);
        if (input)
            r.generatorInput = true;
        else if (r.generatorInput)
        {
            op->DelBit(BIT_GENERATOR_INPUT);
            r.generatorInput = false;
        }
    }

    static void dropCaches(BaseObject* op)
    {
        ObjectRecord& r = *op->Record().object;
        if (r.cache)
            op->HostSetCache(nullptr);
        if (r.deformCache)
            op->HostSetCache(nullptr, true);
        // Cleared even when there was no cache to drop: an object dragged out of a cloner must
        // build again though its stamp may be the same as before.
        r.cacheBuilt = r.deformBuilt = false;
    }

    // A clone is exported as what it is, though made from inputs: the marks go, and its own
    // caches (and the inputs of a cloner inside it) come as the evaluation makes them.
    void cloneBuilt(BaseObject* clone)
    {
        // Clears the bit on the clone and all its descendants. This has to precede the tree call,
        // which sets the bit again on the inputs of a cloner inside the clone. The clone is not
        // yet inserted under the root, so tree handles it without any siblings.
        std::vector<BaseObject*> todo {clone};
        while (!todo.empty())
        {
            BaseObject* op = todo.back();
            todo.pop_back();
            op->DelBit(BIT_GENERATOR_INPUT);
            for (BaseObject* c = op->GetDown(); c; c = c->GetNext())
                todo.push_back(c);
        }
        tree(clone);
    }

    // Whether the cache stands: built from this stamp of what it is made from and from the
    // generator's parameters as they are now.
    static bool cacheStands(BaseObject* op, UInt64 stamp)
    {
        // The container is compared as a whole, so a value written straight into it is noticed
        // even if no counter moved.
        const ObjectRecord& r = *op->Record().object;
        return r.cacheBuilt && stamp == r.cacheStamp && r.cacheData == *op->GetDataInstance();
    }

    static void cacheBuiltFrom(BaseObject* op, UInt64 stamp)
    {
        ObjectRecord& r = *op->Record().object;
        r.cacheBuilt = true;
        r.cacheStamp = stamp;
        r.cacheData = *op->GetDataInstance();
    }

    // Builds when the stamp of what the cache is made from or the generator's parameters
    // changed; the stamp is taken again afterwards, since attaching a cache counts as a change
    // of the generator itself.
    template <typename Stamp, typename Make>
    void rebuild(BaseObject* op, const Stamp& stamp, const Make& make)
    {
        // The stamp is passed as a function because it is needed twice. If a cloner's stamp is X
        // before the build and Y after the cache is attached, storing X would make the next
        // evaluation see Y and build again, each time. A null from make is recorded as built too,
        // so it is not retried until an input changes.
        if (cacheStands(op, stamp()))
            return;
        op->HostSetCache(make());
        cacheBuiltFrom(op, stamp());
    }

    void own(BaseObject* op)
    {
        // A primitive also rebuilds when a tag on it or below it changes, a spline only on its own
        // data. Built-in types are tested before plug-in data, and an object that fits no branch
        // keeps whatever cache it has.
        const Int32 type = op->GetType();
        if (hostprimitives::isPrimitive(type))
            rebuild(
                op, [op] { return UInt64(op->GetDirty(DIRTYFLAGS_DATA)) + op->GetHDirty(HDIRTYFLAGS_TAG); },
                [op]() -> BaseObject* { return hostprimitives::build(op); });
        else if (type == Ospline)
            rebuild(
                op, [op] { return UInt64(op->GetDirty(DIRTYFLAGS_DATA)); },
                [this, op]() -> BaseObject* { return static_cast<SplineObject*>(op)->GetLineObject(doc_, 0.0); });
        else if (type == Oinstance)
            instance(op);
        else if (isCloner(type))
            cloner(op);
        else if (type == Oparticle)
            emitter(op);
        else if (type == Oxpemitter)
            xpEmitter(op);
        else if (auto* od = dynamic_cast<ObjectData*>(op->Record().nodeData))
            generator(op, od);
    }

    static bool contains(const BaseObject* tree, const BaseObject* node)
    {
        // Starts at the node itself, so a tree contains its own root.
        for (const BaseObject* o = node; o; o = o->GetUp())
            if (o == tree)
                return true;
        return false;
    }

    // Whether the instance would show itself: its link, or an object an instance below it
    // links (and so on), is the instance or one of its parents.
    static bool showsItself(const BaseObject* instance, BaseObject* link, const BaseDocument* doc)
    {
        // Suppose an instance lies below null N and links X, and X holds another instance that
        // links N. X is expanded first, its inner instance puts N on the list, and N contains the
        // starting instance, so the answer is true. The expanded set ends the search when links
        // form a loop that does not include the starting instance.
        std::vector<BaseObject*> todo {link};
        std::set<const BaseObject*> expanded;
        while (!todo.empty())
        {
            BaseObject* x = todo.back();
            todo.pop_back();
            if (x == nullptr || !expanded.insert(x).second)
                continue;
            if (contains(x, instance))
                return true;
            std::vector<BaseObject*> below {x};
            while (!below.empty())
            {
                BaseObject* n = below.back();
                below.pop_back();
                if (n->GetType() == Oinstance)
                    todo.push_back(n->GetDataInstance()->GetObjectLink(INSTANCEOBJECT_LINK, doc));
                for (BaseObject* c = n->GetDown(); c; c = c->GetNext())
                    below.push_back(c);
            }
        }
        return false;
    }

    void instance(BaseObject* op)
    {
        BaseObject* link = op->GetDataInstance()->GetObjectLink(INSTANCEOBJECT_LINK, doc_);
        const auto stamp = [op, link] {
            // The link's slot is part of the stamp, so linking another object counts even if both
            // objects have equal counters. The counters of the linked object and of what lies
            // below it bring in edits made there.
            UInt64 h = mix(op->GetDirty(DIRTYFLAGS_DATA), link ? targetOf(link).slot : 0);
            return link ? mix(mix(h, link->GetDirty(DIRTYFLAGS_ALL)), link->GetHDirty(HDIRTYFLAGS_ALL)) : h;
        };
        if (cacheStands(op, stamp()))
            return;
        // Stays null when nothing is linked, so that HostSetCache below clears an earlier cache.
        BaseObject* cache = nullptr;
        if (link && showsItself(op, link, doc_))
        {
            HostState::get().console("Instance \"" + op->GetName().GetStdString() + "\" shows itself or one of its parents; its cache stays empty");
            cache = BaseObject::Alloc(Onull);
        }
        else if (link)
        {
            // What the instance shows is built first, instances below it included.
            if (building_.insert(op).second)
            {
                // The same order as in one. While it runs, op is in building_; if the build comes
                // back to op, the inner call skips this block and clones the link as it stands
                // instead of recursing without end.
                tree(link->GetDown());
                own(link);
                deform(link);
                building_.erase(op);
            }
            cache = static_cast<BaseObject*>(link->GetClone(COPYFLAGS_0, nullptr));
            // The cache lies in the instance's space. With the linked object at x = 100 and the
            // instance at x = 50, the identity matrix shows it at 50; keeping the link's own
            // matrix would give 150.
            if (cache)
                cache->SetMl(Matrix64());
        }
        op->HostSetCache(cache);
        cacheBuiltFrom(op, stamp());
    }

    std::vector<BaseObject*> effectorsOf(BaseObject* op)
    {
        // A missing list gives no effectors, and entries that no longer resolve are skipped. An
        // effector that is switched off drops out of the result and so out of the cloner's stamp,
        // which makes the cloner rebuild.
        std::vector<BaseObject*> out;
        auto* list = static_cast<InExcludeData*>(op->GetDataInstance()->GetCustomDataType(ID_MG_MOTIONGENERATOR_EFFECTORLIST, CUSTOMDATATYPE_INEXCLUDE_LIST));
        for (Int32 i = 0; list && i < list->GetObjectCount(); ++i)
        {
            BaseList2D* e = list->ObjectFromIndex(doc_, i);
            if (e && e->GetType() == Omgplain && e->GetDataInstance()->GetBool(ID_MG_EFFECTOR_ENABLE, true))
                out.push_back(static_cast<BaseObject*>(e));
        }
        return out;
    }

    void cloner(BaseObject* op)
    {
        const auto stamp = [this, op] {
            // Effectors need not lie below the cloner, so the cloner's own counters would miss an
            // edit to them. Since mix depends on order, rearranging the effector list also changes
            // the stamp.
            UInt64 h = mix(op->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_CHILDREN), op->GetHDirty(HDIRTYFLAGS_ALL));
            for (BaseObject* e : effectorsOf(op))
                h = mix(h, mix(targetOf(e).slot, UInt64(e->GetDirty(DIRTYFLAGS_ALL)) + e->GetHDirty(HDIRTYFLAGS_ALL)));
            return h;
        };
        rebuild(op, stamp, [this, op] { return clones(op); });
    }

    // Stand-in choice of the clones: count copies of the children in turn, clone i at step x i,
    // each with its index under 440000062; the MoGraph data tag gets their matrices, colours
    // and flags after the listed effectors ran on them in list order.
    BaseObject* clones(BaseObject* op)
    {
        const BaseContainer* bc = op->GetDataInstance();
        // Without a stored count there are 3 clones; -5 becomes 0 and 250000 becomes 100000.
        const Int32 count = std::clamp(bc->GetInt32(MG_CLONER_COUNT, 3), 0, 100000);
        const Vector64 step = bc->GetVector(MG_CLONER_STEP, Vector64(0.0, 100.0, 0.0));
        // Holds the data when the cloner has no MoGraph tag. It must live to the end of the
        // function, because md and the arrays taken from it are used until the last clone is
        // placed.
        std::unique_ptr<MoData> own;
        MoData* md = nullptr;
        if (BaseTag* tag = op->GetTag(Tmgmograph))
            md = stateOf<MoGraphState>(tag->Record()).data.get();
        else
            md = (own = std::make_unique<MoData>()).get();
        md->SetCount(count);
        md->HostAddDefaultArrays();
        MDArray<Matrix64> matrices = md->GetMatrixArray(MODATA_MATRIX);
        MDArray<Vector64> colors = md->GetVectorArray(MODATA_COLOR);
        MDArray<Int32> flags = md->GetLongArray(MODATA_FLAGS);
        const BaseContainer perClone = bc->GetContainer(MG_CLONER_FLAGS);
        for (Int32 i = 0; i < count; ++i)
        {
            // With the default step of (0, 100, 0), clone 2 starts at (0, 200, 0).
            matrices[i] = MatrixMove(step * Float(i));
            colors[i] = bc->GetVector(MG_CLONER_COLOR, Vector64(1.0));
            flags[i] = perClone.GetInt32(i, MOGENFLAG_CLONE_ON);
        }
        // Each effector works on the arrays the one before it left. This has to finish before the
        // clones are made, since they take their matrices from the same data.
        for (BaseObject* e : effectorsOf(op))
        {
            Effector_PassData pass;
            pass.op = op;
            pass.md = md;
            e->Message(MSG_EXECUTE_EFFECTOR, &pass);
        }
        BaseObject* root = BaseObject::Alloc(Onull);
        std::vector<BaseObject*> children;
        for (BaseObject* c = op->GetDown(); c; c = c->GetNext())
            children.push_back(c);
        // Two children A and B with a count of 5 give A, B, A, B, A. Without children the result
        // is an empty null object, which still replaces an earlier cache.
        for (Int32 i = 0; root && !children.empty() && i < count; ++i)
            if (auto* clone = static_cast<BaseObject*>(children[size_t(i) % children.size()]->GetClone(COPYFLAGS_0, nullptr)))
            {
                cloneBuilt(clone);
                clone->SetMl(matrices[i]);
                clone->GetDataInstance()->SetInt32(MOGRAPH_CLONE_INDEX, i);
                clone->InsertUnderLast(root);
            }
        return root;
    }

    // Stand-in choice of the emitter: count particles, particle i at spacing x i + velocity x
    // time in the emitter's space, all alive and visible from time 0; kept in its particle tag.
    void emitter(BaseObject* op)
    {
        BaseTag* tag = op->GetTag(Tparticle);
        // Time is part of the stamp because the positions depend on it. The hierarchical counters
        // cover a move of a parent as well, which changes the global matrix used below.
        const UInt64 stamp = mix(mix(timeBits(t_), op->GetDirty(DIRTYFLAGS_ALL)), op->GetHDirty(HDIRTYFLAGS_ALL));
        if (tag == nullptr || cacheStands(op, stamp))
            return;
        const BaseContainer* bc = op->GetDataInstance();
        const Int32 count = std::clamp(bc->GetInt32(PARTICLEOBJECT_COUNT, 0), 0, 1000000);
        const Vector64 spacing = bc->GetVector(PARTICLEOBJECT_SPACING), velocity = bc->GetVector(PARTICLEOBJECT_VELOCITY);
        const Matrix64 mg = op->GetMg();
        std::vector<Particle>& particles = stateOf<ParticleState>(tag->Record()).particles;
        particles.assign(size_t(count), Particle());
        for (Int32 i = 0; i < count; ++i)
        {
            Particle& p = particles[size_t(i)];
            // The axes are normalized but the offset goes through the full matrix, so a scaled
            // emitter spreads its particles without scaling them. With spacing (10, 0, 0),
            // velocity (0, 5, 0) and time 2, particle 3 lies at (30, 10, 0) in the emitter's
            // space.
            p.m = mg.GetNormalized();
            p.m.off = mg * (spacing * Float(i) + velocity * t_);
            p.bits = PARTICLEFLAGS_ALIVE | PARTICLEFLAGS_VISIBLE;
        }
        bumpDirty(tag, DIRTYFLAGS_DATA);
        cacheBuiltFrom(op, mix(mix(timeBits(t_), op->GetDirty(DIRTYFLAGS_ALL)), op->GetHDirty(HDIRTYFLAGS_ALL)));
    }

    void xpEmitter(BaseObject* op)
    {
        auto* s = dynamic_cast<XPEmitterState*>(op->Record().state.get());
        if (s == nullptr)
            return;
        // Filled anew at each cache build with no stamp. Positions come from the start matrix plus
        // velocity times time, not from the previous frame, so any time can be evaluated directly.
        s->alive.clear();
        for (const XPEmitterObject::HostParticle& f : s->fixture)
        {
            xparticles_lib::XParticle p;
            p.id = f.id;
            p.radius = f.radius;
            p.matrix = f.matrix;
            p.matrix.off += f.velocity * t_;
            s->alive.push_back(p);
        }
    }

    // A plug-in generator builds its cache itself; a null answer keeps the cache it had
    // (stand-in choice).
    void generator(BaseObject* op, ObjectData* od)
    {
        if (op->Record().plugin == nullptr || !(op->Record().plugin->info & OBJECT_GENERATOR))
            return;
        HierarchyHelp hh(doc_);
        // Called at each cache build without a stamp check, so the plug-in decides whether there
        // is work to do. Answering with its current cache means no change, and that cache is not
        // attached again.
        BaseObject* result = od->GetVirtualObjects(op, &hh);
        if (result && (result == op || isInside(op, result)))
        {
            // The generator itself or one of its parents cannot become its cache.
            HostState::get().console("Generator \"" + op->GetName().GetStdString() + "\" answered itself or a parent as its cache; it keeps the cache it had");
            result = nullptr;
        }
        if (result && result != op->GetCache())
            op->HostSetCache(result);
        // Copied after the new cache is attached, so the counters stored include that change.
        op->Record().object->builtDirty = op->Record().dirty;
    }

    void deform(BaseObject* op)
    {
        // With several deformers on one object the last one added is used; they are not chained.
        const HostAnimator* deformer = nullptr;
        for (const HostAnimator& a : op->Record().animators)
            if (a.kind == HostAnimator::Kind::Deformer)
                deformer = &a;
        if (deformer == nullptr)
            return;
        ObjectRecord& r = *op->Record().object;
        const auto stamp = [this, op] { return mix(mix(timeBits(t_), op->GetDirty(DIRTYFLAGS_DATA)), op->GetDirty(DIRTYFLAGS_CACHE)); };
        if (r.deformBuilt && stamp() == r.deformStamp)
            return;
        BaseObject* source = op->GetCache() ? op->GetCache() : op;
        // A source without points of its own, such as a null holding several parts, gives no copy,
        // and the deform cache is then cleared. Children of the source are not part of the copy.
        auto* copy = source->Record().object->points.empty() ? nullptr
                                                              : static_cast<BaseObject*>(source->GetClone(COPYFLAGS_NO_HIERARCHY, nullptr));
        if (copy)
        {
            copy->Record().animators.clear();
            if (source == op)
            {
                // Here the copy comes from the object itself and will lie in that object's space,
                // so keeping its matrix would apply the transformation twice. A copy made from the
                // cache keeps the cache's matrix.
                copy->SetMl(Matrix64());
                copy->HostSetCache(nullptr);
                copy->HostSetCache(nullptr, true);
            }
            for (Vector64& p : copy->Record().object->points)
                p = deformer->point(p, t_);
        }
        op->HostSetCache(copy, true);
        r.deformBuilt = true;
        r.deformStamp = stamp();
    }

    BaseDocument* doc_;
    Float t_;
    // The instances whose linked objects are being built at this moment, further up the call
    // stack.
    std::set<BaseObject*> building_;
};

} // namespace

namespace {

// Depends on more than its own counters: its evaluation may change though they did not.
bool dependsOnMore(BaseList2D* n)
{
    // An instance depends on its link, a cloner on its effectors and the emitters on time. Plug-in
    // data and animators count as dependent in general, since their code may read anything.
    const NodeRecord& r = n->Record();
    if (!r.animators.empty() || dynamic_cast<ObjectData*>(r.nodeData) != nullptr || dynamic_cast<TagData*>(r.nodeData) != nullptr)
        return true;
    const Int32 type = r.type;
    return r.object != nullptr && (type == Oinstance || isCloner(type) || type == Oparticle || type == Oxpemitter);
}

// The node with its shaders, tags and children, without its siblings.
bool subtreeDependsOnMore(GeListNode* node)
{
    // The node is tested by itself because forEachNode would go on to its siblings.
    bool depends = dependsOnMore(static_cast<BaseList2D*>(node));
    const auto visit = [&depends](BaseList2D* n) { depends = depends || dependsOnMore(n); };
    forEachNode(node->Record().shaders.first, visit);
    forEachNode(node->Record().tags.first, visit);
    forEachNode(node->GetDown(), visit);
    return depends;
}

UInt64 newestStamp(const BaseDocument* doc)
{
    // A document without objects gives 0.
    const BaseObject* first = doc->GetFirstChangedObject();
    return first != nullptr ? first->GetHDirtyStamp() : 0;
}

// The top-level objects changed since the memo's stamp, when the memo lets an evaluation build
// only those; false when it must build everything.
bool changedSinceMemo(const BaseDocument* doc, const EvaluationMemo& memo, std::vector<BaseObject*>& changed)
{
    constexpr size_t kFew = 256;
    // The memo serves only for the same time, an unchanged document counter and a scene where no
    // object depended on more than itself. A 257th changed object, or a changed one that now
    // depends on more, also leads to a full build. When the answer is false, changed may be partly
    // filled and must not be used.
    if (!memo.valid || !memo.independent || memo.time != doc->GetTime().Get() || memo.listDirty != doc->GetDirty(DIRTYFLAGS_ALL))
        return false;
    for (GeListNode* n = doc->GetFirstChangedObject(); n != nullptr && n->GetHDirtyStamp() > memo.stamp; n = n->GetNextChanged())
    {
        if (changed.size() >= kFew || subtreeDependsOnMore(n))
            return false;
        changed.push_back(static_cast<BaseObject*>(n));
    }
    return true;
}

} // namespace

bool hostDrawVisitsObjects(const BaseDocument* doc)
{
    // False only when the memo stands and no object changed since. The memo itself is not altered,
    // so asking does not affect the next evaluation.
    std::vector<BaseObject*> changed;
    return !changedSinceMemo(doc, doc->Record().document->evaluation, changed) || !changed.empty();
}

Bool BaseDocument::ExecutePasses(BaseThread* bt, Bool animation, Bool expressions, Bool caches, BUILDFLAGS flags)
{
    HostState::get().record("BaseDocument::ExecutePasses", {Int64(animation), Int64(expressions), Int64(caches), Int64(flags)});
    const Float t = GetTime().Get();
    EvaluationMemo& memo = Record().document->evaluation;
    std::vector<BaseObject*> changed;
    if (animation && expressions && caches && changedSinceMemo(this, memo, changed))
    {
        // Nothing changed animates or runs an expression: only the caches of what changed.
        forEachNode(GetFirstMaterial(), [t](BaseList2D* n) { animate(n, t); });
        CacheBuilder builder(this, t);
        for (BaseObject* op : changed)
            builder.one(op);
        // Taken after the builds, because attaching caches gives the objects newer stamps; with
        // the earlier stamp the next call would find the same objects changed again.
        memo.stamp = newestStamp(this);
        return true;
    }
    // A run with only some of the passes leaves the memo invalid, so the next complete run builds
    // everything.
    memo.valid = false;
    if (animation)
    {
        // The passes run in a fixed order: expressions see animated values, and caches are built
        // from what both have left.
        forEachNode(GetFirstObject(), [t](BaseList2D* n) { animate(n, t); });
        forEachNode(GetFirstMaterial(), [t](BaseList2D* n) { animate(n, t); });
    }
    if (expressions)
        runExpressions(this, bt, EXECUTIONFLAGS((animation ? EXECUTIONFLAGS_ANIMATION : 0) | EXECUTIONFLAGS_EXPRESSION | (caches ? EXECUTIONFLAGS_CACHEBUILDING : 0)));
    if (caches)
        CacheBuilder(this, t).tree(GetFirstObject());
    if (animation && expressions && caches)
    {
        // Worked out after the passes, since expressions may have added or removed nodes. The
        // counter and stamp are also read last, so that changes made by this evaluation do not
        // count as new ones.
        bool independent = true;
        forEachNode(GetFirstObject(), [&independent](BaseList2D* n) { independent = independent && !dependsOnMore(n); });
        memo = EvaluationMemo {true, independent, t, GetDirty(DIRTYFLAGS_ALL), newestStamp(this)};
    }
    return true;
}
