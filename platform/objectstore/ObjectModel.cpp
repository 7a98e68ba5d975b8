#include "platform/objectstore/ObjectModel.h"

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"

namespace plat::objectstore {

namespace {

std::shared_ptr<const ObjectModel> fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return nullptr;
}

}  // namespace

std::shared_ptr<const ObjectModel> ObjectModel::fromJson(const Json& description, std::string* error) {
    if (!description.is_object() || !description.contains("entities") || !description["entities"].is_object()) {
        return fail(error, "the model has no entities");
    }
    auto model = std::make_shared<ObjectModel>();
    for (const auto& [name, attributes] : description["entities"].items()) {
        if (name.empty() || !attributes.is_object()) return fail(error, "entity without a name or attributes");
        EntityDescription entity{name, {}};
        for (const auto& [attribute, type] : attributes.items()) {
            if (attribute.empty() || !type.is_string()) return fail(error, "attribute without a name or type");
            const std::string kind = type.get<std::string>();
            if (kind == "string") {
                entity.attributes[attribute] = AttributeType::String;
            } else if (kind == "binary") {
                entity.attributes[attribute] = AttributeType::Binary;
            } else {
                return fail(error, "unknown attribute type " + kind);
            }
        }
        model->entities_[name] = std::move(entity);
    }
    return model;
}

std::shared_ptr<const ObjectModel> ObjectModel::load(const std::filesystem::path& path, std::string* error) {
    auto text = files::readText(path);
    if (!text) return fail(error, "the model file cannot be read");
    const auto description = readJson(*text);
    if (!description) return fail(error, "the model file is not JSON");
    return fromJson(*description, error);
}

const EntityDescription* ObjectModel::entity(const std::string& name) const {
    auto it = entities_.find(name);
    return it == entities_.end() ? nullptr : &it->second;
}

}  // namespace plat::objectstore
