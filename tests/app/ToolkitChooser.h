#pragma once
// The toolkit's own file chooser while it is on the screen, reached through the toolkit's
// functions looked up in the running process (the tests build without the toolkit's headers):
// the chooser shown, the question it asks on top of it (whether to replace a file), and the
// toolkit's cancel answer that a test's watchdog gives them.
#include <dlfcn.h>

#include <string>

namespace apptest {

class ToolkitChooser {
public:
    ToolkitChooser() {
        Look(m_toplevels, "gtk_window_list_toplevels");
        Look(m_freeList, "g_list_free");
        Look(m_isA, "g_type_check_instance_is_a");
        Look(m_chooserType, "gtk_file_chooser_dialog_get_type");
        Look(m_messageType, "gtk_message_dialog_get_type");
        Look(m_entryType, "gtk_entry_get_type");
        Look(m_mapped, "gtk_widget_get_mapped");
        Look(m_focus, "gtk_window_get_focus");
        Look(m_folder, "gtk_file_chooser_get_current_folder");
        Look(m_free, "g_free");
        Look(m_respond, "gtk_dialog_response");
    }
    // All the functions were found.
    bool IsOk() const { return m_ok; }

    // The file chooser on the screen, or null.
    void* Chooser() const { return Shown(m_chooserType); }
    // A file chooser exists, shown or not.
    bool AnyChooserMade() const { return Shown(m_chooserType, false) != nullptr; }
    // The message dialog on the screen (the question of the chooser), or null.
    void* Question() const { return Shown(m_messageType); }
    // The chooser can be typed into: its folder is read and a text entry (the name of a save
    // chooser) has its focus.
    bool TakesTyping(void* chooser) const {
        char* folder = m_folder(chooser);
        const bool read = folder && *folder;
        m_free(folder);
        void* focus = m_focus(chooser);
        return read && focus && m_isA(focus, m_entryType());
    }
    // The folder the chooser shows; empty while it is not read.
    std::string Folder(void* chooser) const {
        char* folder = m_folder(chooser);
        std::string out = folder ? folder : "";
        m_free(folder);
        return out;
    }
    // Ends the dialog (the chooser or its question) as its Cancel button does.
    void Cancel(void* dialog) const { m_respond(dialog, -6); }

private:
    struct List {
        void* data;
        List* next;
        List* prev;
    };
    template <typename F>
    void Look(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
        m_ok = m_ok && function;
    }
    void* Shown(unsigned long (*type)(), bool mappedOnly = true) const {
        void* shown = nullptr;
        List* all = m_toplevels();
        for (List* item = all; item; item = item->next)
            if (m_isA(item->data, type()) && (!mappedOnly || m_mapped(item->data))) shown = item->data;
        m_freeList(all);
        return shown;
    }

    bool m_ok = true;
    List* (*m_toplevels)() = nullptr;
    void (*m_freeList)(List*) = nullptr;
    int (*m_isA)(void*, unsigned long) = nullptr;
    unsigned long (*m_chooserType)() = nullptr;
    unsigned long (*m_messageType)() = nullptr;
    unsigned long (*m_entryType)() = nullptr;
    int (*m_mapped)(void*) = nullptr;
    void* (*m_focus)(void*) = nullptr;
    char* (*m_folder)(void*) = nullptr;
    void (*m_free)(void*) = nullptr;
    void (*m_respond)(void*, int) = nullptr;
};

}  // namespace apptest
