// fact_e's optional qr column, which receives the name of the voucher's QR
// image for the calling application to print. A name cut to fit would
// name a file that does not exist, so a column that cannot hold it whole
// is refused.
#ifndef VANDREL_SALE_QR_COLUMN_H_
#define VANDREL_SALE_QR_COLUMN_H_

#include <string>

#include "dbase/db.h"
#include "sale/layer.h"

namespace vandrel::sale {

// False when fact_e has no qr column (any case). Raises Exception, naming
// the column, when it is not a text column at least as wide as
// `image_name`.
bool QrColumnTakes(DbConnection& tables, const std::string& image_name);
// The same for the column as found (null: there is none).
bool QrColumnTakes(const DbConnection::Column* column, const std::string& image_name);

}  // namespace vandrel::sale

#endif  // VANDREL_SALE_QR_COLUMN_H_
