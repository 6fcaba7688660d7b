/*
 * Decides whether an image name can go into fact_e's qr column. The overload taking the tables
 * looks the column up and leaves the type and width checks to the pointer overload; an absent
 * column gives false, an unsuitable one raises.
 */
#include "sale/qr_column.h"
#include "sale/layer.h"

namespace vandrel::sale {

bool QrColumnTakes(DbConnection& tables, const std::string& image_name) {
  DbConnection::Column column;
  // The && keeps the local column from being checked unless FindColumn reported it found.
  return tables.FindColumn("fact_e", "qr", &column) && QrColumnTakes(&column, image_name);
}

bool QrColumnTakes(const DbConnection::Column* found, const std::string& image_name) {
  if (found == nullptr) return false;
  const DbConnection::Column& column = *found;
  const std::string name = "FACT_E." + column.name;
  if (column.type != 'C')
    throw Exception("La columna " + name +
                    " debe ser de tipo caracter (C) para recibir el nombre de la "
                    "imagen del codigo QR.");
  // An exact fit passes: a 30-character name is accepted by a width of 30 and refused by 29.
  if (column.length < static_cast<int>(image_name.size()))
    throw Exception("La columna " + name + " tiene " + std::to_string(column.length) +
                    " caracteres y el nombre de la imagen del codigo QR " + image_name +
                    " necesita " + std::to_string(image_name.size()) + ". Amplie la columna " +
                    name + " a " + std::to_string(image_name.size()) + " caracteres como minimo.");
  return true;
}

}  // namespace vandrel::sale
