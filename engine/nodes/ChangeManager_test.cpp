/*
 * Drives the change manager through edits of a live node graph and compares what recording
 * observers, links and selection listeners heard with what each edit should have caused. The
 * fixture supplies the graph, the manager and a project link that is already registered, and
 * events need that link to arrive. Since delivery is synchronous, a test can check its records
 * right after an edit, without waiting. The observers are locals that the manager reaches through
 * pointers, so their registrations have to end before they go out of scope, by an explicit stop or
 * with the deletion of the observed item.
 */
#include "nodes/LiveGraphTestSupport.h"

#include <algorithm>
#include <set>
#include <string>
#include <thread>

namespace liveGraphTest
{
namespace
{

class ChangeManagerTest : public LiveGraphTest
{
};

TEST_F(ChangeManagerTest, ObservingAgainReplacesTheMask)
{
    TestNode* a = node(*root, TV_MIXER, "a");
    TestNode* b = node(*root, TV_FLOAT, "b");
    RecordingObserver observer;
    // A mask of 0 still registers the observer but matches no event, so neither the renaming nor
    // the new connection below is recorded.
    changes().observe(a, &observer, 0, nullptr);
    a->setName("a");
    a->pin(P_AMOUNT).connectTo(b, 0);
    EXPECT_TRUE(observer.events.empty());
    changes().observe(a, &observer, CONNECTION_CHANGED, nullptr);
    // The name event lies outside the new mask, which leaves the disconnection as the one recorded
    // event.
    a->setName("a");
    a->pin(P_AMOUNT).connectTo(nullptr, 0);
    EXPECT_EQ(observer.events, std::vector<std::string>{"CONNECTION_CHANGED a"});
    EXPECT_TRUE(changes().isObserving(&observer));
    changes().stopObserving(&observer);
    EXPECT_FALSE(changes().isObserving(&observer));
}

// Each observer of an item holds an observation of its own: observing again or stopping one
// leaves the others' as they were.
TEST_F(ChangeManagerTest, ObserversOfOneItemKeepTheirOwnMasks)
{
    TestNode* a = node(*root, TV_MIXER, "a");
    TestNode* b = node(*root, TV_FLOAT, "b");
    RecordingObserver first, second, third;
    changes().observe(a, &first, CONNECTION_CHANGED, nullptr);
    changes().observe(a, &second, CONNECTION_CHANGED, nullptr);
    changes().observe(a, &third, CONNECTION_CHANGED, nullptr);
    // Setting the second observer's mask to 0 silences it without unregistering it, while stopping
    // the third removes its registration. That is why isObserving answers differently for the two
    // below although neither heard anything.
    changes().observe(a, &second, 0, nullptr);
    changes().stopObserving(a, &third);
    a->pin(P_AMOUNT).connectTo(b, 0);
    EXPECT_EQ(first.events, std::vector<std::string>{"CONNECTION_CHANGED a"});
    EXPECT_TRUE(second.events.empty());
    EXPECT_TRUE(third.events.empty());
    EXPECT_TRUE(changes().isObserving(&second));
    EXPECT_FALSE(changes().isObserving(&third));
    changes().stopObserving(&first);
    changes().stopObserving(&second);
}

// Writes who heard which item, with which user data, into a log shared by several observers, so
// that the order of an item's observers shows.
class LoggingObserver : public NodeItemObserver
{
public:
    // Keeps a reference to the log, not a copy, so the log has to outlive the observer. The test
    // below declares it first for that reason.
    LoggingObserver(std::string observerName, std::vector<std::string>& sharedLog)
        : name(std::move(observerName)), log(sharedLog)
    {
    }

    void notify(const ChangeEvent& event, void* userData) override
    {
        // The user data is a plain number carried in the pointer and is not dereferenced. An entry
        // reads "b n8 4": observer b heard item n8 with user data 4.
        log.push_back(name + " " + event.item->name() + " " + std::to_string(reinterpret_cast<uintptr_t>(userData)));
    }

    const std::string name;

private:
    std::vector<std::string>& log;
};

// Hundreds of items observed by three observers, in changing orders and for different events,
// with observations stopped, made again, replaced, dropped with their item or with their observer:
// every item's observers of the event hear it, the latest observation first, each with its latest
// user data, and no one else does.
TEST_F(ChangeManagerTest, ManyObservationsReachTheirObserversLatestFirst)
{
    constexpr int itemCount = 300;
    std::vector<std::string> log;
    LoggingObserver a("a", log), b("b", log), c("c", log);
    std::vector<TestNode*> items;
    // What each item's observers should be, in order, with their user data and masks.
    struct Expected
    {
        LoggingObserver* observer;
        uintptr_t data;
        int mask;
    };
    // A model of the registrations, kept beside the manager and in order of registration. The
    // check reads each list backwards, because the latest observation is called first.
    std::vector<std::vector<Expected>> expected(itemCount);
    // Registers with the manager and repeats the step in the model. An observer that is already
    // listed is overwritten where it stands, so observing again changes its mask and data but not
    // its turn.
    auto observe = [&](int i, LoggingObserver& observer, uintptr_t data, int mask = ITEM_MOVED) {
        changes().observe(items[size_t(i)], &observer, mask, reinterpret_cast<void*>(data));
        auto& list = expected[size_t(i)];
        const auto known =
            std::find_if(list.begin(), list.end(), [&](const Expected& e) { return e.observer == &observer; });
        if (known != list.end())
            *known = Expected{&observer, data, mask};
        else
            list.push_back(Expected{&observer, data, mask});
    };
    // Removes the entry from the model as well, so an observer that registers again after a stop
    // goes to the end of the list and is then called first.
    auto stop = [&](int i, LoggingObserver& observer) {
        changes().stopObserving(items[size_t(i)], &observer);
        auto& list = expected[size_t(i)];
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](const Expected& e) { return e.observer == &observer; }),
            list.end());
    };
    for (int i = 0; i < itemCount; ++i)
        items.push_back(node(*root, TV_FLOAT, "n" + std::to_string(i)));
    // Varies the order of registration: c comes before a on multiples of 5, and after a and b on
    // the other multiples of 3. Item 6 gets a, b, c and is heard as c, b, a, while item 10 gets c,
    // a, b and is heard as b, a, c.
    for (int i = 0; i < itemCount; ++i)
    {
        if (i % 5 == 0)
            observe(i, c, 0);
        // Every third of a's observations waits for another event: moves do not reach it.
        observe(i, a, 0, i % 3 == 1 ? ITEM_VALUE_CHANGED : ITEM_MOVED);
        if (i % 2 == 0)
            observe(i, b, uintptr_t(i));
        if (i % 3 == 0 && i % 5 != 0)
            observe(i, c, 0);
    }
    // Item 70 shows a stop followed by a new observation: its list c, a, b becomes c, b, a, and a
    // now waits for moves with data 7, so the log gets "a n70 7", "b n70 70", "c n70 0". Item 8
    // shows a replacement in place: b keeps its turn before a, but its data goes from 8 to 4.
    for (int i = 0; i < itemCount; ++i)
    {
        if (i % 7 == 0)
            stop(i, a);
        if (i % 7 == 0 && i % 2 == 0)
            observe(i, a, 7);
        if (i % 4 == 0)
            observe(i, b, 4);
    }
    // Destroys 28 items, from 0 to 297, while they are still observed. The null marks them for the
    // check, which skips them, so their lists in the model can stay as they are.
    for (int i = 0; i < itemCount; i += 11)
    {
        root->destroyItem(items[size_t(i)], false);
        items[size_t(i)] = nullptr;
    }
    // Moves every remaining item once and compares the whole log, so a missing, extra or misplaced
    // call fails. Observers in the silent set were dropped from all items at once; the model still
    // lists them, and they are filtered out here.
    auto check = [&](const std::set<const LoggingObserver*>& silent) {
        log.clear();
        std::vector<std::string> wanted;
        for (int i = 0; i < itemCount; ++i)
        {
            if (!items[size_t(i)])
                continue;
            // Later checks set the position the item already has, and their expectations count on
            // that being announced as a move too.
            items[size_t(i)]->setPosition({float(i), 1});
            const auto& observers = expected[size_t(i)];
            // Entries whose mask waits for value changes are passed over. On item 1, where a is
            // the sole observer and has such a mask, a move adds nothing to the log.
            for (auto e = observers.rbegin(); e != observers.rend(); ++e)
                if (!silent.count(e->observer) && (e->mask & ITEM_MOVED))
                    wanted.push_back(e->observer->name + " n" + std::to_string(i) + " " + std::to_string(e->data));
        }
        EXPECT_EQ(log, wanted);
    };
    log.clear();
    check({});
    changes().stopObserving(&b);
    EXPECT_FALSE(changes().isObserving(&b));
    check({&b});
    changes().stopObserving(&a);
    changes().stopObserving(&c);
    EXPECT_FALSE(changes().isObserving(&c));
    // With all three silent the wanted list is empty, so a single leftover registration would show
    // up as an entry.
    check({&a, &b, &c});
}

TEST_F(ChangeManagerTest, DeletedItemsLoseTheirObservations)
{
    TestNode* a = node(*root, TV_FLOAT, "a");
    RecordingObserver observer;
    // The mask has all nine event bits set, so any further event sent during the deletion would be
    // recorded and break the comparison below.
    changes().observe(a, &observer, 0x1FF, nullptr);
    root->destroyItem(a, false);
    EXPECT_EQ(observer.events, std::vector<std::string>{"ITEM_DELETE a"});
    // No stop is needed before the observer goes out of scope: deleting its one observed item has
    // ended the registration.
    EXPECT_FALSE(changes().isObserving(&observer));
}

// Observes a new item from inside notify, or removes another observer.
class ReactingObserver : public NodeItemObserver
{
public:
    // Runs inside the delivery, so it can change the registrations while the manager is working
    // through them. Left empty, the observer just counts.
    std::function<void()> reaction;
    int calls = 0;

    void notify(const ChangeEvent&, void*) override
    {
        ++calls;
        if (reaction)
            reaction();
    }
};

TEST_F(ChangeManagerTest, ObserversAddedOrRemovedDuringADeliveryAreNotCalledForIt)
{
    TestNode* a = node(*root, TV_FLOAT, "a");
    ReactingObserver first;
    ReactingObserver second;
    ReactingObserver late;
    // Whichever is called first removes the other and adds a third.
    first.reaction = [&] {
        changes().stopObserving(&second);
        changes().observe(a, &late, ITEM_MOVED, nullptr);
    };
    second.reaction = [&] {
        changes().stopObserving(a, &first);
        changes().observe(a, &late, ITEM_MOVED, nullptr);
    };
    changes().observe(a, &first, ITEM_MOVED, nullptr);
    changes().observe(a, &second, ITEM_MOVED, nullptr);
    a->setPosition({1, 2});
    // The sum is checked, not the two counts, so the test holds whichever observer is called
    // first: that one runs, and the one it removed is skipped although it was registered when the
    // delivery began.
    EXPECT_EQ(first.calls + second.calls, 1);
    EXPECT_EQ(late.calls, 0);
    // The surviving observer reacts to this move as well and observes with the late one again.
    // That replaces the existing registration, so the late observer still counts a single call.
    a->setPosition({3, 4});
    EXPECT_EQ(late.calls, 1);
    changes().stopObserving(&first);
    changes().stopObserving(&second);
    changes().stopObserving(&late);
}

TEST_F(ChangeManagerTest, EventsNeedAProjectLink)
{
    TestNode* a = node(*root, TV_FLOAT, "a");
    RecordingObserver observer;
    changes().observe(a, &observer, 0x1FF, nullptr);
    // The link may have counted changes from building the graph, so the test compares differences
    // from this value.
    const int linkedBefore = projectLink.changes;
    ChangeManager::removeProjectLink(&projectLink);
    a->setName("quiet");
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(projectLink.changes, linkedBefore);
    // The renaming made without a link is lost, not held back: once the link is there again, just
    // the next one arrives.
    ChangeManager::setProjectLink(&projectLink);
    a->setName("heard");
    EXPECT_EQ(observer.events, std::vector<std::string>{"ITEM_NAME_CHANGED heard"});
    EXPECT_EQ(projectLink.changes, linkedBefore + 1);
    changes().stopObserving(&observer);
}

// Records the targets it is told of and, for each, whether the observer had been called yet.
class OrderingProjectLink : public ProjectLink
{
public:
    // Must be set before the link is registered, since itemChanged reads the observer's record
    // without a null check.
    const RecordingObserver* observer = nullptr;
    std::vector<std::pair<NodeItem*, size_t>> targets;
    void itemChanged(NodeItem* target) override { targets.emplace_back(target, observer->events.size()); }
};

TEST_F(ChangeManagerTest, TheProjectLinkHearsEveryTargetBeforeItsObservers)
{
    TestNode* a = node(*root, TV_FLOAT, "a");
    RecordingObserver observer;
    changes().observe(a, &observer, ITEM_NAME_CHANGED, nullptr);
    OrderingProjectLink link;
    link.observer = &observer;
    ChangeManager::setProjectLink(&link);
    a->setName("x");
    a->setName("y");
    using Target = std::pair<NodeItem*, size_t>;
    // The second number is how many events the observer had recorded when the link was told. It is
    // 0 at the first renaming and 1 at the second, so each time the link came before the observer.
    EXPECT_EQ(link.targets, (std::vector<Target>{{a, 0}, {a, 1}}));
    // Removing a link that is no longer registered keeps the registered one.
    ChangeManager::removeProjectLink(&projectLink);
    // A move is outside the observer's mask, yet the link is told of it: the link hears of changes
    // that no observer waits for.
    a->setPosition({1, 1});
    EXPECT_EQ(link.targets.size(), 3u);
    ChangeManager::removeProjectLink(&link);
    a->setPosition({2, 2});
    EXPECT_EQ(link.targets.size(), 3u);
    // Puts back the fixture's link, which the test's own link had replaced.
    ChangeManager::setProjectLink(&projectLink);
    changes().stopObserving(&observer);
}

class RecordingViewportLink : public ViewportLink
{
public:
    std::vector<std::pair<NodeItem*, NodeItem*>> replacements;
    void itemReplaced(NodeItem* oldItem, NodeItem* newItem) override { replacements.emplace_back(oldItem, newItem); }
};

TEST_F(ChangeManagerTest, TheViewportLinkHearsOfReplacedSelectedItemsOnly)
{
    RecordingViewportLink viewport;
    ChangeManager::setViewportLink(&viewport);
    TestNode* unselected = node(*root, TV_FLOAT, "unselected");
    // Replaced while not selected, so the link has to stay silent.
    ASSERT_NE(unselected->replaceWithNode(TV_RGB, false, false, false), nullptr);
    EXPECT_TRUE(viewport.replacements.empty());
    TestNode* selected = node(*root, TV_FLOAT, "selected");
    changes().select(selected, false, false);
    Node* replacement = selected->replaceWithNode(TV_RGB, false, false, false);
    ASSERT_NE(replacement, nullptr);
    using Replacement = std::pair<NodeItem*, NodeItem*>;
    // The old item is compared by its address alone and not read after the replacement.
    EXPECT_EQ(viewport.replacements, (std::vector<Replacement>{{selected, replacement}}));
    ChangeManager::removeViewportLink(&viewport);
    // Selecting the replacement makes the case equal to the one before except for the missing
    // link, so the unchanged count is due to the removal.
    changes().select(replacement, false, false);
    ASSERT_NE(replacement->replaceWithNode(TV_GREY, false, false, false), nullptr);
    EXPECT_EQ(viewport.replacements.size(), 1u);
}

TEST_F(ChangeManagerTest, NamesOfTypesAndMasks)
{
    EXPECT_EQ(changeEventTypeName(ITEM_ADDED), "ITEM_ADDED");
    EXPECT_EQ(changeEventTypeName(LINKER_ORDER_CHANGED), "LINKER_ORDER_CHANGED");
    // The value 3 combines two event bits, and a type name exists for a single bit only.
    EXPECT_EQ(changeEventTypeName(3), "UNKNOWN_EVENT");
    // 5 is 1 + 4, so two names are listed, in rising bit order and with two spaces between them.
    EXPECT_EQ(changeEventMaskText(5), "ITEM_ADDED  CONNECTION_CHANGED");
    EXPECT_EQ(changeEventMaskText(0), "");
    const std::string all = changeEventMaskText(511);
    for (int bit = 0; bit < 9; ++bit)
        EXPECT_NE(all.find(changeEventTypeName(1 << bit)), std::string::npos);
    // The name of the highest bit is 20 characters long. Finding it at the very end shows that no
    // separator follows the last name.
    EXPECT_EQ(all.substr(all.size() - 20), "LINKER_ORDER_CHANGED");
}

class CountingUpdateObserver : public UpdateObserver
{
public:
    int updates = 0;
    std::function<void()> reaction;
    void update() override
    {
        ++updates;
        if (reaction)
            reaction();
    }
};

TEST_F(ChangeManagerTest, FlushCallsUpdateObserversOverACopy)
{
    NodesTestLog log;
    CountingUpdateObserver first;
    CountingUpdateObserver second;
    // Each observer removes the other, so whichever runs first must keep the second from being
    // called, even though the flush goes through a copy of the list that still names it.
    first.reaction = [&] { changes().removeUpdateObserver(&second); };
    second.reaction = [&] { changes().removeUpdateObserver(&first); };
    changes().addUpdateObserver(&first);
    changes().addUpdateObserver(&second);
    // The null is refused with a log line and not registered; the flush below therefore has just
    // the two real observers to call.
    changes().addUpdateObserver(nullptr);
    EXPECT_TRUE(NodesTestLog::contains("invalid UpdateObserver"));
    ChangeManager::update();
    EXPECT_EQ(first.updates + second.updates, 1);
    changes().removeUpdateObserver(&first);
    changes().removeUpdateObserver(&second);
}

TEST_F(ChangeManagerTest, ASelectionBatchTellsItsObserversOnceWhenTheOutermostEnds)
{
    TestNode* a = node(*root, TV_MIXER, "a");
    TestNode* b = node(*root, TV_FLOAT, "b");
    struct : SelectionObserver
    {
        std::vector<bool> flags;
        void selectionChanged(bool flag) override { flags.push_back(flag); }
    } observer;
    changes().addSelectionObserver(&observer);
    {
        // The batch needs a name to last until the end of the block; an unnamed temporary would
        // end within its own statement.
        const ChangeManager::SelectionBatch outer(changes());
        changes().selectPin(&a->pin(P_AMOUNT), false);
        {
            const ChangeManager::SelectionBatch inner(changes());
            changes().select(a, false, false);
            changes().select(b, false, true);
        }
        EXPECT_TRUE(observer.flags.empty()) << "held until the outer batch ends";
        changes().deselect(b);
        EXPECT_FALSE(changes().isSelected(b)) << "the selection itself changes at once";
    }
    EXPECT_EQ(observer.flags, std::vector<bool>{true}) << "one change, flagged as one of its edits was";
    {
        const ChangeManager::SelectionBatch unchanged(changes());
        // Item a is still selected from the first batch and b is not, so both edits leave the
        // selection as it is. The flag of true passed here is dropped with them.
        changes().select(a, false, true);
        changes().deselect(b);
    }
    EXPECT_EQ(observer.flags.size(), 1u) << "a batch that changed nothing tells nothing";
    changes().clearSelection();
    EXPECT_EQ(observer.flags, (std::vector<bool>{true, false})) << "no change held back after a batch";
    changes().removeSelectionObserver(&observer);
}

TEST_F(ChangeManagerTest, AnEditBatchCallsItsWaitingObserversOnceBeforeTheHeldSelectionChange)
{
    TestNode* a = node(*root, TV_FLOAT, "a");
    std::vector<std::string> calls;
    // Writes its name into a list shared with the selection observer, so that the order between
    // the two kinds of calls can be compared.
    struct Waiting : EditEndObserver
    {
        std::vector<std::string>* calls;
        std::string name;
        void editEnded() override { calls->push_back(name); }
    } first, second, removed;
    first.calls = second.calls = removed.calls = &calls;
    first.name = "first";
    second.name = "second";
    removed.name = "removed";
    struct : SelectionObserver
    {
        std::vector<std::string>* calls;
        void selectionChanged(bool) override { calls->push_back("selection"); }
    } selection;
    selection.calls = &calls;
    changes().addSelectionObserver(&selection);

    EXPECT_FALSE(changes().deferUntilEditEnds(&first)) << "no batch open: the caller works now";
    {
        const ChangeManager::EditBatch outer(changes());
        EXPECT_TRUE(changes().deferUntilEditEnds(&first));
        EXPECT_TRUE(changes().deferUntilEditEnds(&removed));
        {
            const ChangeManager::EditBatch inner(changes());
            EXPECT_TRUE(changes().deferUntilEditEnds(&second));
            // Asking a second time, and from an inner batch, neither adds a call nor moves the
            // observer behind the second one.
            EXPECT_TRUE(changes().deferUntilEditEnds(&first));
            changes().select(a, false, false);
        }
        EXPECT_TRUE(calls.empty()) << "held until the outer batch ends";
        // Withdrawn while the batch is still open, so its name must be missing from the calls
        // below.
        changes().removeEditEndObserver(&removed);
    }
    // The waiting observers come in the order of their first request, and the selection change
    // made in the inner batch follows after them.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "selection"}));
    calls.clear();
    { const ChangeManager::EditBatch empty(changes()); }
    EXPECT_TRUE(calls.empty()) << "nobody waits after a batch ended";
    changes().removeSelectionObserver(&selection);
}

// Clearing a graph is one edit: its observers put their tidying off to its end, as the graph
// editor does (tidying once an item made clearing a big graph quadratic).
TEST_F(ChangeManagerTest, ClearingAGraphIsOneEditForItsObservers)
{
    struct Tidier : NodeItemObserver, EditEndObserver
    {
        std::vector<std::string> calls;
        void notify(const ChangeEvent& event, void*) override
        {
            // Asked anew for every deleted item. The answer shows whether the clear holds a batch
            // open at that moment, and however many items are deleted, one call to editEnded
            // follows.
            const bool deferred = ChangeManager::instance()->deferUntilEditEnds(this);
            calls.push_back(std::string(deferred ? "deferred " : "now ") + event.item->name());
        }
        void editEnded() override { calls.push_back("tidied"); }
    } tidier;
    // The registrations end with the deletion of the items, so the tidier needs no stop of its
    // own.
    for (const char* name : {"a", "b", "c"})
        changes().observe(node(*root, TV_FLOAT, name), &tidier, ITEM_DELETE, nullptr);
    root->clear(false);
    EXPECT_EQ(tidier.calls, (std::vector<std::string>{"deferred a", "deferred b", "deferred c", "tidied"}));
    EXPECT_TRUE(root->ownedItems().empty());
    tidier.calls.clear();
    root->clear(false);
    EXPECT_TRUE(tidier.calls.empty()) << "an empty graph's clear is no edit";
}

TEST_F(ChangeManagerTest, NullArgumentsAreRefusedWithTheirLines)
{
    NodesTestLog log;
    RecordingObserver observer;
    changes().observe(nullptr, &observer, 1, nullptr);
    changes().stopObserving(nullptr, &observer);
    ChangeManager::sendValueChanged(nullptr);
    for (const char* line : {"Tried to observe an invalid item handle", "Tried to stop observing a null item",
                             "Tried to send change event for null item"})
        EXPECT_TRUE(NodesTestLog::contains(line)) << line;
    // The refused call must not leave a registration behind under a null item.
    EXPECT_FALSE(changes().isObserving(&observer));
}

TEST_F(ChangeManagerTest, ObserveThroughLinkersStopsAtTheFirstOtherNode)
{
    TestNode* value = node(*root, TV_FLOAT, "value");
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    Node* out = linker(*sub, true, PT_FLOAT, 1);
    // Builds a chain that crosses the graph's border: the output linker is fed by the input
    // linker, which is fed by the value node outside. The walk starts at the output linker and
    // follows the first pins back to the value.
    out->pin(P_INPUT).connectTo(in, 0);
    in->pin(P_INPUT).connectTo(value, 0);
    RecordingObserver nodes;
    RecordingObserver linkers;
    NodeItem* reached = nullptr;
    changes().observeThroughLinkers(out, reached, &nodes, ITEM_MOVED, nullptr, &linkers, ITEM_MOVED, nullptr);
    EXPECT_EQ(reached, value);
    // The casts give the list elements one common type, without which the loop could not deduce
    // it. Each item moves once, so the counts tell the roles apart: one event for the value node,
    // two for the linkers.
    for (NodeItem* item : {static_cast<NodeItem*>(value), static_cast<NodeItem*>(in), static_cast<NodeItem*>(out)})
        item->setPosition({5, 5});
    EXPECT_EQ(nodes.events.size(), 1u);
    EXPECT_EQ(linkers.events.size(), 2u);
    changes().stopObserving(&nodes);
    changes().stopObserving(&linkers);
}
// Work handed to another thread that takes the lock (the message thread applying a load's node
// changes) must run on a thread that holds it: the lock tells which threads hold it.
TEST_F(ChangeManagerTest, TheLockKnowsWhetherTheCallingThreadHoldsIt)
{
    EXPECT_FALSE(ChangeManager::lockHeldByThisThread());
    {
        ChangeManager::LockHold outer = ChangeManager::holdLock();
        ASSERT_TRUE(outer.owns_lock());
        {
            const ChangeManager::LockHold inner = ChangeManager::holdLock();
            EXPECT_TRUE(ChangeManager::lockHeldByThisThread());
        }
        EXPECT_TRUE(ChangeManager::lockHeldByThisThread()) << "the outer hold is still there";
        // Starts as true so that the expected false can come only from the other thread's answer.
        bool heldElsewhere = true;
        // The question must be answered without taking the lock: this thread holds it while it
        // waits in join, so a thread that waited for the lock would never finish.
        std::thread([&] { heldElsewhere = ChangeManager::lockHeldByThisThread(); }).join();
        EXPECT_FALSE(heldElsewhere);
        ChangeManager::LockHold moved;
        // The assignment hands the lock over and leaves the outer hold empty. At the end of the
        // block the lock is therefore released once, by the new holder, and the count returns to
        // zero.
        moved = std::move(outer);
        EXPECT_TRUE(ChangeManager::lockHeldByThisThread()) << "a moved hold keeps its count";
    }
    EXPECT_FALSE(ChangeManager::lockHeldByThisThread());
}
} // namespace
} // namespace liveGraphTest
