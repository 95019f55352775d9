// Tests of the component list ZorListComponents: its items and count, its
// ownership, and its listed components stored and restored with a form-like
// owner through the component stream.
#include "tools/TarnTools.h"

#include "support/RaisedMessage.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A form-like owner: published properties of its own and child components.
class TestForm : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(int Tag MEMBER m_tag)

public:
    explicit TestForm(QObject* owner = nullptr) : QObject(owner) {}

    QString m_caption;
    int m_tag = 0;
};

// A second kind of listed component.
class TestLabel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER m_caption)

public:
    explicit TestLabel(QObject* owner = nullptr) : QObject(owner) {}

    QString m_caption;
};

class Unlisted : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

class ZorListComponentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Called twice in a row, so every test here also depends on a repeated registration being
        // accepted without error.
        RegisterTarnToolsClasses();
        RegisterTarnToolsClasses();
        // The reader rebuilds components by class name, so both test classes are registered;
        // Unlisted is never registered, which the load-failure test relies on.
        RegisterClass<TestForm>();
        RegisterClass<TestLabel>();
    }

    // A fresh writer per call, so two stores of equal objects give byte strings that can be
    // compared directly, as the round-trip check at the end of the form test does.
    static std::string Store(QObject& component)
    {
        ComponentWriter writer;
        writer.WriteComponent(component);
        return writer.TakeData();
    }

    QTemporaryDir m_dir;
};

// The owner becomes the label's QObject parent, so the label is destroyed with it unless a list
// deletes it first.
TestLabel* NewLabel(const QString& name, const QString& caption, QObject* owner)
{
    auto* label = new TestLabel(owner);
    label->setObjectName(name);
    label->m_caption = caption;
    return label;
}

} // namespace

TEST_F(ZorListComponentsTest, ConstructorsAndAdd)
{
    // The default constructor gives an owning list; false as the second argument gives one that
    // only lends its items.
    ZorListComponents owning;
    EXPECT_TRUE(owning.OwnsObject());
    EXPECT_EQ(owning.count(), 0);
    ZorListComponents lending(nullptr, false);
    EXPECT_FALSE(lending.OwnsObject());

    TestLabel a, b;
    // Add returns the new item's index, counting from 0.
    EXPECT_EQ(lending.Add(&a), 0);
    EXPECT_EQ(lending.Add(&b), 1);
    EXPECT_EQ(lending.count(), 2);
    EXPECT_EQ(lending.Items(), (std::vector<QObject*>{&a, &b}));
    EXPECT_EQ(lending.Item(1), &b);
    // An index past the end gives nullptr rather than an error.
    EXPECT_EQ(lending.Item(2), nullptr);
    // The expected text is built from the list's object name, so the error names the list that
    // refused the component.
    const AnsiString invalid =
        Ansi("Composant invalide pour la liste ") + QStringToAnsi(lending.objectName());
    EXPECT_EQ(RaisedMessage<EMirvaneError>([&] { lending.Add(nullptr); }), invalid);
    // A list cannot be added to itself; neither refusal changes the count.
    EXPECT_EQ(RaisedMessage<EMirvaneError>([&] { lending.Add(&lending); }), invalid);
    EXPECT_EQ(lending.count(), 2);
}

TEST_F(ZorListComponentsTest, OwnsObjectDecidesWhetherItemsDieWithTheList)
{
    // With owns true the list deletes its items when destroyed, even one that has another parent;
    // with false the item lives on until keeper is destroyed at the end of the iteration.
    for (bool owns : {true, false}) {
        TestLabel keeper;
        QPointer<QObject> item = new TestLabel(&keeper);
        {
            ZorListComponents list(nullptr, owns);
            list.Add(item);
            list.Add(item); // listed twice, destroyed once
        }
        // QPointer turns null once its object is deleted, so this compares deletion with
        // ownership.
        EXPECT_EQ(item.isNull(), owns);
    }
}

TEST_F(ZorListComponentsTest, AComponentDestroyedElsewhereLeavesTheListAndTheCount)
{
    TestForm form;
    // The list lends, so the labels belong to the form alone.
    auto* list = new ZorListComponents(&form, false);
    list->setObjectName("Liste");
    TestLabel* a = NewLabel("A", "a", &form);
    auto* b = NewLabel("B", "b", &form);
    TestLabel* c = NewLabel("C", "c", &form);
    list->Add(a);
    list->Add(b);
    list->Add(c);
    // Deleting b outside the list takes it out: the count falls from 3 to 2 and a and c keep their
    // order with no gap.
    delete b;
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->Items(), (std::vector<QObject*>{a, c}));

    // Only the two remaining components are written, so in the copy index 1 holds C, not an empty
    // slot.
    const std::string stream = Store(*list);
    ComponentReader reader(stream);
    // ReadComponent builds a new object of the stored class, owned here by the unique_ptr.
    std::unique_ptr<QObject> copy = reader.ReadComponent();
    auto* copied = qobject_cast<ZorListComponents*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->count(), 2);
    EXPECT_EQ(copied->Item(1)->objectName(), "C");
}

TEST_F(ZorListComponentsTest, AFormStoresAndRestoresItsListedComponentsInOrder)
{
    const std::string journalPath = m_dir.path().toStdString() + "/journal.html";
    TestForm form;
    form.setObjectName("FormTest");
    form.m_caption = QStringLiteral("Sélection");
    form.m_tag = 3;
    // An owning list by default; every listed component below is given the list as its parent.
    auto* list = new ZorListComponents(&form);
    list->setObjectName("ListComponents1");
    auto* journal = new ZorTextFile(list);
    journal->setObjectName("Journal");
    journal->SetKeepOpen(false);
    journal->SetPathFileName(journalPath);
    journal->SetOpenOnFirstLine(true);
    // A limit of 2000000 yields a check interval of 200, which the loaded journal is expected to
    // report.
    journal->SetMaxLines(2000000);
    journal->SetAddDateTime(true);
    list->Add(NewLabel("Etiquette", QStringLiteral("Réfectoire"), list));
    list->Add(journal);
    // Its settings stay at their defaults, so after loading it must report an empty path and
    // KeepOpen true.
    list->Add(new ZorTextFile(list)); // never given a file
    const std::string stream = Store(form);
    EXPECT_NE(stream.find("ListCompo"), std::string::npos);

    TestForm loaded;
    ComponentReader reader(stream);
    // ReadRootComponent fills the existing form in place instead of creating one; AtEnd then shows
    // that the whole stream was used.
    reader.ReadRootComponent(loaded);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(loaded.objectName(), "FormTest");
    EXPECT_EQ(loaded.m_caption, QStringLiteral("Sélection"));
    EXPECT_EQ(loaded.m_tag, 3);

    auto* loadedList = loaded.findChild<ZorListComponents*>("ListComponents1", Qt::FindDirectChildrenOnly);
    ASSERT_NE(loadedList, nullptr);
    // The listed components come back as children of the list, not of the form, so the form has a
    // single child.
    EXPECT_EQ(loaded.children().size(), 1);
    EXPECT_TRUE(loadedList->OwnsObject());
    ASSERT_EQ(loadedList->count(), 3);
    auto* label = qobject_cast<TestLabel*>(loadedList->Item(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), "Etiquette");
    EXPECT_EQ(label->m_caption, QStringLiteral("Réfectoire"));
    auto* loadedJournal = qobject_cast<ZorTextFile*>(loadedList->Item(1));
    ASSERT_NE(loadedJournal, nullptr);
    EXPECT_EQ(loadedJournal->objectName(), "Journal");
    EXPECT_EQ(loadedJournal->pathFileName(), journalPath);
    EXPECT_FALSE(loadedJournal->KeepOpen());
    EXPECT_TRUE(loadedJournal->OpenOnFirstLine());
    EXPECT_EQ(loadedJournal->MaxLines(), 2000000);
    EXPECT_EQ(loadedJournal->CheckInterval(), 200);
    EXPECT_TRUE(loadedJournal->addDateTime());
    // The .html extension makes the loaded journal an HTML journal.
    EXPECT_TRUE(loadedJournal->IsHtml());
    auto* unbound = qobject_cast<ZorTextFile*>(loadedList->Item(2));
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->pathFileName(), "");
    EXPECT_TRUE(unbound->KeepOpen());

    // Stored again, the loaded form gives the same stream.
    EXPECT_EQ(Store(loaded), stream);
}

TEST_F(ZorListComponentsTest, AnEmptyListComesBackEmpty)
{
    TestForm form;
    auto* list = new ZorListComponents(&form, false);
    list->setObjectName("Vide");
    const std::string stream = Store(form);
    EXPECT_NE(stream.find("ListCompo"), std::string::npos);

    ComponentReader reader(stream);
    std::unique_ptr<QObject> loaded = reader.ReadComponent();
    // findChild searches recursively by default, so it finds the list beneath the form that
    // ReadComponent rebuilt.
    auto* loadedList = loaded->findChild<ZorListComponents*>("Vide");
    ASSERT_NE(loadedList, nullptr);
    EXPECT_EQ(loadedList->count(), 0);
    // OwnsObject false survives the stream even when the list is empty.
    EXPECT_FALSE(loadedList->OwnsObject());
    EXPECT_TRUE(loadedList->children().isEmpty());
}

TEST_F(ZorListComponentsTest, AnUnregisteredClassOrAShortListFailsTheLoad)
{
    ZorListComponents list;
    list.Add(NewLabel("A", "a", &list));
    // The reader cannot rebuild this unregistered class and names it in its error.
    list.Add(new Unlisted(&list));
    const std::string unlisted = Store(list);
    try {
        ComponentReader(unlisted).ReadComponent();
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Classe Unlisted introuvable");
    }

    // A stored count of 3 over two stored components.
    ZorListComponents two;
    two.Add(NewLabel("A", "a", &two));
    two.Add(NewLabel("B", "b", &two));
    std::string stream = Store(two);
    const std::string countProperty = std::string("\x05\0\0\0count\x02\x02", 11);
    // Only the pattern's final byte is changed, so the rest of the stream stays well formed and
    // the reader fails only when it runs out of components.
    const size_t at = stream.find(countProperty);
    ASSERT_NE(at, std::string::npos);
    stream[at + countProperty.size() - 1] = '\x03';
    try {
        ComponentReader(stream).ReadComponent();
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Flux de composants invalide : fin de flux inattendue");
    }
}

TEST_F(ZorListComponentsTest, AListThatHoldsItselfCannotBeStored)
{
    // Both lists lend, so neither deletes the other, which lives on the stack.
    ZorListComponents outer(nullptr, false);
    ZorListComponents inner(nullptr, false);
    outer.Add(&inner);
    inner.Add(&outer);
    // Each list holds the other, so writing would never end; the writer stops with a nesting-depth
    // error instead.
    ComponentWriter writer;
    EXPECT_EQ(RaisedMessage<EMirvaneError>([&] { writer.WriteComponent(outer); }),
              Ansi("Flux de composants : composants imbriqués trop profondément"));
}

#include "test_ZorListComponents.moc"
