#include "ViewModels/Configuration/ConfigurationDefaultAction.h"

ConfigurationDefaultAction ConfigurationDefaultAction::derive(bool isDraft,
                                                              bool canSave,
                                                              bool awaitsTheUser)
{
    // A saved configuration stores itself as it is edited: Return has nothing left to do.
    if (!isDraft || !canSave || awaitsTheUser)
        return none();
    return save();
}
