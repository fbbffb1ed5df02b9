/*
 * Defined here, where the types the unique_ptr members delete are complete.
 */
#include "document/ProjectRecord.h"

#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "targets/BVPICDevice.h"

ProjectRecord::ProjectRecord() : globals(std::make_unique<VarManager>()) {}
ProjectRecord::~ProjectRecord() = default;
